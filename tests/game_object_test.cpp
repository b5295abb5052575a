/*
 * Tests the base game object through a minimal subclass and three concrete kinds. They check a new
 * object's starting state and physics body, the default damage rule of hit over a table of blows,
 * the countdown that timeLeft reports after death, what destruction takes out of a physics space,
 * and that an invalid mass or moment ends the program when the object is built. GameObjectProbe
 * reads and sets the private health, life and death time, so each case can start from any state,
 * including ones no sequence of blows could reach.
 */
#include "ButterEnemyObject.h"
#include "HammerObject.h"
#include "PhysicsCompat.h"
#include "PlayerObject.h"
#include "Probes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>

namespace {

// The death time of an object that has not died, and the time left while alive.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The smallest concrete kind: nothing but the base's behaviour.
class PlainObject final : public GameObject {
public:
    // Mass 3 and moment 5 go straight to the body, as the first test checks; the three overrides
    // do nothing, so only the base class acts.
    explicit PlainObject(const cpVect& position = cpvzero) : GameObject(3.0, 5.0, position) {}
    void addToSpace(cpSpace*) override {}
    void update(double, double) override {}
    void draw(Cairo::RefPtr<Cairo::Context>, double, double) override {}
};

TEST(GameObject, StartsAliveWithTheBaseHealthAndABodyOutsideAnySpace) {
    PlainObject object(cpv(1.5, -2.0));
    const GameObject& constObject = object;

    EXPECT_TRUE(object.isAlive());
    // A new object starts below its own maximum: 68 of 100.
    EXPECT_EQ(object.health(), 68.0);
    EXPECT_EQ(object.maxHealth(), 100.0);
    EXPECT_EQ(GameObjectProbe::deathTime(object), kInf);

    cpBody* body = object.body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(constObject.body(), body);
    EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_DYNAMIC);
    EXPECT_EQ(cpBodyGetMass(body), 3.0);
    EXPECT_EQ(cpBodyGetMoment(body), 5.0);
    EXPECT_EQ(cpBodyGetPosition(body).x, 1.5);
    EXPECT_EQ(cpBodyGetPosition(body).y, -2.0);
    // The body's user data points back at the object as a GameObject, so code holding only the
    // body can reach its owner.
    EXPECT_EQ(cpBodyGetUserData(body), static_cast<GameObject*>(&object));
    // The constructor makes the body but leaves adding it to a space to the caller.
    EXPECT_EQ(cpBodyGetSpace(body), nullptr);
}

// Which object, if any, deals the blow; None stands for a wall and is passed to hit as null.
enum class Other { None, Living, Dead };

// One blow: the state before it (health, alive, deathTime), the other party, the velocity v and
// time t passed to hit, and the state wanted after it.
struct BlowCase {
    const char* name;
    double health;
    bool alive;
    double deathTime;
    Other other;
    cpVect v;
    double t;
    double wantHealth;
    bool wantAlive;
    double wantDeathTime;
};

// Prints only the name, so gtest shows a failing row by name.
std::ostream& operator<<(std::ostream& out, const BlowCase& c) {
    return out << c.name;
}

// The rule these rows encode: a blow from a wall or a living object costs a tenth of the speed
// |v|, health stops at zero, and reaching zero kills with a death time of t + 1. For example, (3,
// 4) has speed 5, so 68 drops to 67.5; (408, 544) has speed 680, costing exactly 68. A NaN or
// infinite speed kills outright, a dead object neither deals nor takes damage, and health above
// 100 is cut to the maximum even by a blow of speed zero.
const BlowCase kBlows[] = {
    {"Glancing", 68.0, true, kInf, Other::Living, {3.0, 4.0}, 2.0, 67.5, true, kInf},
    {"DirectionDoesNotMatter",
     68.0,
     true,
     kInf,
     Other::Living,
     {-3.0, -4.0},
     2.0,
     67.5,
     true,
     kInf},
    {"StandingStill", 68.0, true, kInf, Other::Living, {0.0, 0.0}, 2.0, 68.0, true, kInf},
    {"LastHealth", 0.3, true, kInf, Other::Living, {3.0, 4.0}, 10.0, 0.0, false, 11.0},
    {"ExactlyAllHealth", 68.0, true, kInf, Other::Living, {408.0, 544.0}, 5.0, 0.0, false, 6.0},
    {"OverkillStopsAtZero", 68.0, true, kInf, Other::Living, {0.0, -1000.0}, 5.0, 0.0, false, 6.0},
    {"NaNKills", 68.0, true, kInf, Other::Living, {kNaN, 0.0}, 4.0, 0.0, false, 5.0},
    {"InfinityKills", 68.0, true, kInf, Other::Living, {0.0, -kInf}, 4.0, 0.0, false, 5.0},
    {"WallCounts", 68.0, true, kInf, Other::None, {30.0, 40.0}, 3.0, 63.0, true, kInf},
    {"FromTheDeadNothing", 68.0, true, kInf, Other::Dead, {30.0, 40.0}, 3.0, 68.0, true, kInf},
    {"OnTheDeadNothing", 0.0, false, 11.0, Other::Living, {3.0, 4.0}, 20.0, 0.0, false, 11.0},
    {"OnTheDeadFromAWallNothing",
     40.0,
     false,
     11.0,
     Other::None,
     {kNaN, 0.0},
     20.0,
     40.0,
     false,
     11.0},
    {"HealthAboveMaximumIsCapped",
     100.5,
     true,
     kInf,
     Other::Living,
     {0.0, 0.0},
     1.0,
     100.0,
     true,
     kInf},
};

class DefaultDamageRule : public ::testing::TestWithParam<BlowCase> {};

TEST_P(DefaultDamageRule, ChangesHealthLifeAndDeathTimeOnly) {
    const BlowCase& c = GetParam();
    PlainObject object;
    // The state is set straight through the probe, so rows can start dead or above the maximum.
    GameObjectProbe::health(object) = c.health;
    GameObjectProbe::alive(object) = c.alive;
    GameObjectProbe::deathTime(object) = c.deathTime;
    cpBody* body = object.body();
    // Force, torque and velocity get distinctive values so the checks below can show that hit
    // leaves the body alone.
    cpBodySetForce(body, cpv(7.0, -9.0));
    cpBodySetTorque(body, 1.25);
    cpBodySetVelocity(body, cpv(-2.0, 3.0));

    PlainObject living;
    PlainObject dead;
    // Dead with a finite death time, as a killed object would be.
    GameObjectProbe::alive(dead) = false;
    GameObjectProbe::deathTime(dead) = 1.0;
    GameObject* other = c.other == Other::None     ? nullptr
                        : c.other == Other::Living ? static_cast<GameObject*>(&living)
                                                   : &dead;

    object.hit(other, c.v, c.t);

    // DOUBLE_EQ, because subtracting a tenth of a speed such as 5 or 50 from 68 need not be exact.
    EXPECT_DOUBLE_EQ(object.health(), c.wantHealth);
    EXPECT_EQ(object.isAlive(), c.wantAlive);
    EXPECT_EQ(GameObjectProbe::deathTime(object), c.wantDeathTime);
    EXPECT_EQ(object.maxHealth(), 100.0);
    EXPECT_EQ(cpBodyGetForce(body).x, 7.0);
    EXPECT_EQ(cpBodyGetForce(body).y, -9.0);
    EXPECT_EQ(cpBodyGetTorque(body), 1.25);
    EXPECT_EQ(cpBodyGetVelocity(body).x, -2.0);
    EXPECT_EQ(cpBodyGetVelocity(body).y, 3.0);
    // The other party of a blow is never changed by it.
    EXPECT_TRUE(living.isAlive());
    EXPECT_EQ(living.health(), 68.0);
}

// The row names become the test names.
INSTANTIATE_TEST_SUITE_P(Blows, DefaultDamageRule, ::testing::ValuesIn(kBlows),
                         [](const auto& info) { return std::string(info.param.name); });

// While alive, timeLeft is infinite whatever t is, even at extreme times.
TEST(GameObject, TimeLeftIsInfiniteWhileAlive) {
    PlainObject object;
    for (double t : {-1e300, 0.0, 10.0, 1e300}) {
        EXPECT_EQ(object.timeLeft(t), kInf) << "t = " << t;
    }
}

TEST(GameObject, TimeLeftCountsDownTheSecondAfterDeath) {
    PlainObject object;
    // A NaN blow at t = 10 kills, so the death time is 11.
    object.hit(nullptr, cpv(kNaN, 0.0), 10.0);
    ASSERT_FALSE(object.isAlive());

    // timeLeft is the death time minus t, never below zero: 11 - 10.75 = 0.25, and any t from 11
    // on gives 0.
    const struct {
        double t;
        double left;
    } kTimes[] = {{10.0, 1.0}, {10.75, 0.25}, {11.0, 0.0}, {12.0, 0.0}, {1e300, 0.0}};
    for (const auto& c : kTimes) {
        EXPECT_EQ(object.timeLeft(c.t), c.left) << "t = " << c.t;
    }
}

// The clamp at zero does not swallow NaN: inf - inf for the living and 11 - NaN for the dead both
// give NaN.
TEST(GameObject, TimeLeftPassesANaNDifferenceThrough) {
    PlainObject living;
    EXPECT_TRUE(std::isnan(living.timeLeft(kInf)));

    PlainObject dead;
    dead.hit(nullptr, cpv(kNaN, 0.0), 10.0);
    EXPECT_TRUE(std::isnan(dead.timeLeft(kNaN)));
}

// Each test gets a new space from physics::newSpace, freed afterwards; each test removes what it
// still owns before teardown.
class GameObjectInSpace : public ::testing::Test {
protected:
    void SetUp() override { m_space = physics::newSpace(); }
    void TearDown() override { cpSpaceFree(m_space); }

    cpSpace* m_space = nullptr;
};

TEST_F(GameObjectInSpace, DestructionTakesOnlyItsOwnBodyOutOfTheSpace) {
    auto doomed = std::make_unique<PlainObject>();
    PlainObject survivor(cpv(20.0, 0.0));
    cpSpaceAddBody(m_space, doomed->body());
    cpSpaceAddBody(m_space, survivor.body());
    ASSERT_EQ(contentsOf(m_space).bodies, 2);

    // The object's destruction alone must remove its body from the space; the test never calls
    // cpSpaceRemoveBody for it.
    doomed.reset();

    EXPECT_EQ(contentsOf(m_space).bodies, 1);
    EXPECT_TRUE(cpSpaceContainsBody(m_space, survivor.body()));
    // The space still steps with what is left.
    cpSpaceStep(m_space, 1.0 / 120.0);
    cpSpaceRemoveBody(m_space, survivor.body());
}

TEST_F(GameObjectInSpace, DestructionLeavesAJointOnItsBodyToItsOwner) {
    auto doomed = std::make_unique<PlainObject>();
    PlainObject other(cpv(0.0, 5.0));
    cpSpaceAddBody(m_space, doomed->body());
    cpSpaceAddBody(m_space, other.body());
    // The pin joint ties both bodies, and the test owns it.
    cpConstraint* joint = cpSpaceAddConstraint(
        m_space, cpPinJointNew(doomed->body(), other.body(), cpvzero, cpvzero));

    doomed.reset();

    // The joint stays in the space after its body is gone, so the test removes and frees it itself
    // before the space is freed.
    const SpaceContents left = contentsOf(m_space);
    EXPECT_EQ(left.bodies, 1);
    EXPECT_EQ(left.constraints, 1);
    cpSpaceRemoveConstraint(m_space, joint);
    cpConstraintFree(joint);
    cpSpaceRemoveBody(m_space, other.body());
}

// A body without mass or moment is refused where it is made, by the physics
// library's own kind of error, never later on the simulation thread.
struct BodyCase {
    const char* name;
    // Builds the object; for a row with a refusal this runs inside a death test.
    std::function<std::shared_ptr<GameObject>()> make;
    // The library's message, or null where the object is valid.
    const char* refusal;
    // Expected mass and moment, read only when refusal is null.
    double wantMass;
    double wantMoment;
};

std::ostream& operator<<(std::ostream& out, const BodyCase& c) {
    return out << c.name;
}

// A player disc, whose moment is mass times radius squared over two: 10 * 16 / 2 = 80 for the
// game's disc.
std::shared_ptr<GameObject> disc(double mass, double radius) {
    return std::make_shared<PlayerObject>(mass, radius, cpvzero);
}

// A square hammer whose moment is mass * (side² + side²) / 12: 20 * 98 / 12 for side 7.
std::shared_ptr<GameObject> hammer(double mass, double side) {
    return std::make_shared<HammerObject>(mass, side, side, cpvzero);
}

// An enemy of the given mass and size, built with a disc of its own as first argument and placed
// 30 to the right; its expected moment, 1 * 128 / 12 for size 8, is that of a square of side 8.
std::shared_ptr<GameObject> enemy(double mass, double size) {
    return std::make_shared<ButterEnemyObject>(disc(10.0, 4.0), mass, size, cpv(30.0, 0.0));
}

// Chipmunk's assertion texts; EXPECT_DEATH matches them as a regular expression, so they may sit
// inside a longer line of output.
constexpr char kNoMass[] = "Mass must be positive and non-zero";
constexpr char kNoMoment[] = "Moment of Inertia must be positive and non-zero";

// Zero radius or side gives a zero moment. Where mass and moment are both bad, as with zero,
// negative or NaN mass, the mass message is the one expected. Tiny but positive values pass: 1e-12
// * (1e-3)² / 2.
const BodyCase kBodies[] = {
    {"DiscOfRadiusZero", [] { return disc(10.0, 0.0); }, kNoMoment, 0, 0},
    {"HammerOfZeroByZero", [] { return hammer(20.0, 0.0); }, kNoMoment, 0, 0},
    {"EnemyOfMassZero", [] { return enemy(0.0, 8.0); }, kNoMass, 0, 0},
    {"DiscOfNegativeMass", [] { return disc(-10.0, 4.0); }, kNoMass, 0, 0},
    {"EnemyOfNaNMass", [] { return enemy(kNaN, 8.0); }, kNoMass, 0, 0},
    {"TheGamesDisc", [] { return disc(10.0, 4.0); }, nullptr, 10.0, 80.0},
    {"TheGamesHammer", [] { return hammer(20.0, 7.0); }, nullptr, 20.0, 20.0 * 98.0 / 12.0},
    {"TheGamesEnemy", [] { return enemy(1.0, 8.0); }, nullptr, 1.0, 128.0 / 12.0},
    {"TinyButPositive", [] { return disc(1e-12, 1e-3); }, nullptr, 1e-12, 1e-12 * 1e-6 / 2.0},
};

class BodyRefusal : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyRefusal, EndsTheProgramWithTheLibrarysErrorOrBuildsTheBodyAsGiven) {
    const BodyCase& c = GetParam();
    if (c.refusal != nullptr) {
        // The threadsafe style runs the dying statement in a freshly started copy of the test
        // binary rather than a plain fork, which gtest advises when the process may have threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(c.make(), std::string("Chipmunk error: ") + c.refusal);
        return;
    }
    // From here the object is valid, and its body holds exactly the given mass and moment.
    const std::shared_ptr<GameObject> object = c.make();
    EXPECT_DOUBLE_EQ(cpBodyGetMass(object->body()), c.wantMass);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(object->body()), c.wantMoment);
    EXPECT_TRUE(object->isAlive());
    // A valid body steps like any other.
    cpSpace* space = physics::newSpace();
    cpSpaceAddBody(space, object->body());
    cpSpaceStep(space, 1.0 / 120.0);
    cpSpaceRemoveBody(space, object->body());
    cpSpaceFree(space);
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyRefusal, ::testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
