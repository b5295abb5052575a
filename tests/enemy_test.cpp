/*
 * Unit tests of ButterEnemyObject, each built against a fresh Chipmunk space with a PlayerObject
 * disc as its target. They cover what a new enemy holds, what addToSpace puts into the space, the
 * force update applies, the damage and fall that hit applies, the alpha draw uses while the enemy
 * fades, and what its destruction removes. The fixture owns the space and one share of the disc,
 * and every enemy holds another share, so destroying enemies can also free the disc.
 * GameObjectProbe reads and writes state the objects keep to themselves, and the tests set it
 * before calling update, hit or draw.
 */
#include "PhysicsCompat.h"
#include "Probes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace {

// kInf is the death time of an object still alive, kNaN feeds the blow and fade edge cases, and
// kDt is one step at 120 steps per second.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDt = 1.0 / 120.0;

// Returned as shared_ptr<GameObject>, the type an enemy's target takes.
std::shared_ptr<GameObject> makeDisc(const cpVect& position = cpvzero) {
    return std::make_shared<PlayerObject>(10.0, 4.0, position);
}

class Enemy : public ::testing::Test {
protected:
    // Space and disc are new for every test, so nothing carries over between cases.
    void SetUp() override {
        m_space = physics::newSpace();
        m_disc = makeDisc();
    }
    // The disc goes first: when its last share drops, its parts leave the space (see
    // LastEnemyTakesTheTargetDownWithIt), which needs the space still there. Enemies are locals of
    // the test body and are already gone by now.
    void TearDown() override {
        m_disc.reset();
        cpSpaceFree(m_space);
    }

    // An enemy as the world makes one; in the space unless asked otherwise.
    std::shared_ptr<ButterEnemyObject> makeEnemy(const cpVect& position, bool inSpace = true,
                                                 double mass = 2.0) {
        // The 8.0 gives the 8 by 8 box whose corners at plus or minus 4 and moment of inertia the
        // tests below check.
        auto enemy = std::make_shared<ButterEnemyObject>(m_disc, mass, 8.0, position);
        if (inSpace) {
            // addToSpace puts in only the shape and the spring; the body needs its own
            // cpSpaceAddBody, so both calls are needed for the enemy to move in the space.
            enemy->addToSpace(m_space);
            cpSpaceAddBody(m_space, enemy->body());
        }
        return enemy;
    }

    // The same two steps for any object, used here to put the disc itself into the space.
    void add(GameObject& object) {
        object.addToSpace(m_space);
        cpSpaceAddBody(m_space, object.body());
    }

    cpSpace* m_space = nullptr;
    std::shared_ptr<GameObject> m_disc;
};

TEST_F(Enemy, StartsAliveWithBaseHealthNoPartsAndAShareInItsTarget) {
    // The fixture holds the only share before the enemy exists, so the rise to 2 shows that the
    // enemy keeps one.
    ASSERT_EQ(m_disc.use_count(), 1);
    auto enemy = makeEnemy(cpv(10.0, 17.0), false);

    EXPECT_EQ(m_disc.use_count(), 2);
    EXPECT_EQ(GameObjectProbe::target(*enemy), m_disc);
    EXPECT_TRUE(enemy->isAlive());
    EXPECT_EQ(enemy->health(), 68.0);
    EXPECT_EQ(enemy->maxHealth(), 100.0);
    // An infinite death time marks an object that has not died; the blow and fade cases use the
    // same value.
    EXPECT_EQ(GameObjectProbe::deathTime(*enemy), kInf);
    // Shape and spring appear only with addToSpace, and this enemy was made outside the space.
    EXPECT_EQ(GameObjectProbe::shape(*enemy), nullptr);
    EXPECT_EQ(GameObjectProbe::spring(*enemy), nullptr);
    cpBody* body = enemy->body();
    EXPECT_EQ(cpBodyGetMass(body), 2.0);
    // The moment of a solid box, mass × (width² + height²) / 12: 2 × (64 + 64) / 12 ≈ 21.33.
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(body), 2.0 * (64.0 + 64.0) / 12.0);
    EXPECT_EQ(cpBodyGetPosition(body).x, 10.0);
    EXPECT_EQ(cpBodyGetPosition(body).y, 17.0);
    EXPECT_EQ(cpBodyGetUserData(body), static_cast<GameObject*>(enemy.get()));
    EXPECT_EQ(cpBodyGetSpace(body), nullptr);
}

TEST_F(Enemy, SetUpAddsItsBoxAndACornerStandingSpringToTheStaticBody) {
    auto enemy = makeEnemy(cpv(10.0, 17.0));
    const SpaceContents in = contentsOf(m_space);
    EXPECT_EQ(in.shapes, 1);
    EXPECT_EQ(in.constraints, 1);

    cpShape* shape = GameObjectProbe::shape(*enemy);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(cpSpaceContainsShape(m_space, shape));
    EXPECT_EQ(cpShapeGetBody(shape), enemy->body());
    EXPECT_EQ(cpShapeGetFriction(shape), 0.1);
    EXPECT_EQ(cpShapeGetElasticity(shape), 0.0);
    EXPECT_EQ(cpShapeGetCollisionType(shape), 2u);
    EXPECT_EQ(cpShapeGetFilter(shape).group, CP_NO_GROUP);
    EXPECT_EQ(cpShapeGetFilter(shape).mask, CP_ALL_CATEGORIES);
    EXPECT_EQ(cpShapeGetUserData(shape), static_cast<GameObject*>(enemy.get()));
    ASSERT_EQ(cpPolyShapeGetCount(shape), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::fabs(cpPolyShapeGetVert(shape, i).x), 4.0);
        EXPECT_EQ(std::fabs(cpPolyShapeGetVert(shape, i).y), 4.0);
    }

    cpConstraint* spring = GameObjectProbe::spring(*enemy);
    ASSERT_NE(spring, nullptr);
    EXPECT_TRUE(cpConstraintIsDampedRotarySpring(spring));
    EXPECT_TRUE(cpSpaceContainsConstraint(m_space, spring));
    EXPECT_EQ(cpConstraintGetBodyA(spring), cpSpaceGetStaticBody(m_space));
    EXPECT_EQ(cpConstraintGetBodyB(spring), enemy->body());
    // The rest angle is π/4, an eighth of a turn.
    EXPECT_EQ(cpDampedRotarySpringGetRestAngle(spring), 0.7853981633974483);
    EXPECT_EQ(cpDampedRotarySpringGetStiffness(spring), 1000.0);
    EXPECT_EQ(cpDampedRotarySpringGetDamping(spring), 0.8);

    // And it does what it is there for: left alone, the square comes to
    // stand on a corner. (The library counts the spring's angle as the first
    // body's minus the second's, so the square settles at minus an eighth of
    // a turn, which looks the same.)
    cpSpaceSetDamping(m_space, 0.3);
    for (int i = 0; i < 1200; ++i) {
        cpSpaceStep(m_space, kDt);
    }
    const double quarter = 1.5707963267948966;
    // std::remainder by a quarter turn sends every corner-standing angle to about 0: the −π/4 the
    // spring gives minus π/4 is −π/2, and the remainder of −π/2 by π/2 is 0.
    const double offCorner =
        std::remainder(cpBodyGetAngle(enemy->body()) - 0.7853981633974483, quarter);
    EXPECT_NEAR(offCorner, 0.0, 1e-2);
}

// The enemy's position and angle, the disc's position and life, the force and torque on the enemy
// before update, and the force update must leave.
struct ChaseCase {
    const char* name;
    cpVect enemy;
    double angle;
    cpVect target;
    bool targetAlive;
    cpVect forceBefore;
    double torqueBefore;
    cpVect want;
};

std::ostream& operator<<(std::ostream& out, const ChaseCase& c) {
    return out << c.name;
}

// Worked: the pull is 0.75 per unit of distance times the mass of 2, so 1.5 times the vector to
// the disc. From (10, 17) to the origin that is (−10, −17) × 1.5 = (−15, −25.5), and from (−4, 2)
// to (6, −8) it is (10, −10) × 1.5 = (15, −15). Angle, old forces and a dead target change
// nothing, and on the disc the pull is zero.
const ChaseCase kChases[] = {
    {"FromRest", {10.0, 17.0}, 0.0, {0.0, 0.0}, true, {0.0, 0.0}, 0.0, {-15.0, -25.5}},
    {"OverOldForces", {10.0, 17.0}, 0.0, {0.0, 0.0}, true, {123.0, -7.0}, 5.0, {-15.0, -25.5}},
    {"OverAFall", {10.0, 17.0}, 0.0, {0.0, 0.0}, true, {0.0, -400.0}, 0.0, {-15.0, -25.5}},
    {"TurnedEnemy", {10.0, 17.0}, 1.2, {0.0, 0.0}, true, {1.0, 1.0}, -3.0, {-15.0, -25.5}},
    {"TargetElsewhere", {-4.0, 2.0}, 0.0, {6.0, -8.0}, true, {0.0, 0.0}, 0.0, {15.0, -15.0}},
    {"TargetDead", {10.0, 17.0}, 0.0, {0.0, 0.0}, false, {0.0, 0.0}, 0.0, {-15.0, -25.5}},
    {"OnTheTarget", {3.0, 3.0}, 0.0, {3.0, 3.0}, true, {9.0, 9.0}, 1.0, {0.0, 0.0}},
};

class EnemyChase : public Enemy, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(EnemyChase, ReplacesEveryForceWithThePullTowardsTheTarget) {
    const ChaseCase& c = GetParam();
    // The disc stays out of the space; only its body's position and its alive flag reach the
    // chase.
    cpBodySetPosition(m_disc->body(), c.target);
    GameObjectProbe::alive(*m_disc) = c.targetAlive;
    auto enemy = makeEnemy(c.enemy);
    cpBody* body = enemy->body();
    cpBodySetAngle(body, c.angle);
    cpBodySetForce(body, c.forceBefore);
    cpBodySetTorque(body, c.torqueBefore);

    // The force and torque set above must be replaced, not added to.
    enemy->update(2.0, kDt);

    EXPECT_DOUBLE_EQ(cpBodyGetForce(body).x, c.want.x);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(body).y, c.want.y);
    EXPECT_EQ(cpBodyGetTorque(body), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Chases, EnemyChase, ::testing::ValuesIn(kChases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Enemy, ChaseForceStaysOnThroughTheStep) {
    auto enemy = makeEnemy(cpv(10.0, 17.0));
    cpBody* body = enemy->body();
    enemy->update(0.0, kDt);
    cpSpaceStep(m_space, kDt);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(body).x, -15.0);
    EXPECT_DOUBLE_EQ(cpBodyGetForce(body).y, -25.5);
    // Same acceleration for every mass: 0.75 per second squared per unit.
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).x, -7.5 * kDt);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).y, -12.75 * kDt);
}

TEST_F(Enemy, UpdateOfADeadEnemyLeavesItsForcesAlone) {
    auto enemy = makeEnemy(cpv(10.0, 17.0));
    // The death time of 3.0 lies after the update's time of 2.5, so the enemy is dead but not yet
    // past it; update must leave the force and torque set here as they are.
    GameObjectProbe::alive(*enemy) = false;
    GameObjectProbe::deathTime(*enemy) = 3.0;
    cpBody* body = enemy->body();
    cpBodySetForce(body, cpv(3.0, -4.0));
    cpBodySetTorque(body, 2.0);

    enemy->update(2.5, kDt);

    EXPECT_EQ(cpBodyGetForce(body).x, 3.0);
    EXPECT_EQ(cpBodyGetForce(body).y, -4.0);
    EXPECT_EQ(cpBodyGetTorque(body), 2.0);
}

// Who delivers a blow: nothing (a wall, by the case names), a living disc or a dead disc.
enum class Other { None, Living, Dead };

// v and t are passed to hit; the want fields are the state hit must leave.
struct EnemyBlowCase {
    const char* name;
    double mass;
    bool alive;
    double health;
    double deathTime;
    Other other;
    cpVect v;
    double t;
    double wantHealth;
    bool wantAlive;
    double wantDeathTime;
    // Otherwise the forces before the blow stay untouched.
    bool wantFall;
};

std::ostream& operator<<(std::ostream& out, const EnemyBlowCase& c) {
    return out << c.name;
}

// Worked: a blow from a living disc or from nothing takes a tenth of |v|. |(30, 40)| = 50 takes 68
// to 63, |(408, −544)| = 680 takes exactly 68 and kills, and 1000 stops at 0. A kill sets the
// death time to t + 1, so 5 gives 6. A NaN or infinite speed kills, and a dead disc does nothing.
// A dead enemy keeps its health and death time but falls again. From 100.5, health ends at the
// maximum of 100.
const EnemyBlowCase kEnemyBlows[] = {
    {"Glancing", 2.0, true, 68.0, kInf, Other::Living, {30.0, 40.0}, 5.0, 63.0, true, kInf, false},
    {"StandingStill",
     2.0,
     true,
     68.0,
     kInf,
     Other::Living,
     {0.0, 0.0},
     5.0,
     68.0,
     true,
     kInf,
     false},
    {"Lethal680",
     2.0,
     true,
     68.0,
     kInf,
     Other::Living,
     {408.0, -544.0},
     5.0,
     0.0,
     false,
     6.0,
     true},
    {"Overkill1000",
     2.0,
     true,
     68.0,
     kInf,
     Other::Living,
     {0.0, 1000.0},
     5.0,
     0.0,
     false,
     6.0,
     true},
    {"HeavierFallsHarder",
     3.0,
     true,
     68.0,
     kInf,
     Other::Living,
     {0.0, 1000.0},
     5.0,
     0.0,
     false,
     6.0,
     true},
    {"NaNKills", 2.0, true, 68.0, kInf, Other::Living, {kNaN, 0.0}, 5.0, 0.0, false, 6.0, true},
    {"InfinityKills", 2.0, true, 68.0, kInf, Other::None, {kInf, 0.0}, 5.0, 0.0, false, 6.0, true},
    {"FromADeadOtherNothing",
     2.0,
     true,
     68.0,
     kInf,
     Other::Dead,
     {30.0, 40.0},
     5.0,
     68.0,
     true,
     kInf,
     false},
    {"FromAWall", 2.0, true, 68.0, kInf, Other::None, {30.0, 40.0}, 5.0, 63.0, true, kInf, false},
    {"OnTheDeadFallsAnew",
     2.0,
     false,
     12.0,
     7.5,
     Other::Living,
     {30.0, 40.0},
     7.0,
     12.0,
     false,
     7.5,
     true},
    {"OnTheDeadFromTheDeadFallsAnew",
     2.0,
     false,
     0.0,
     7.5,
     Other::Dead,
     {30.0, 40.0},
     7.0,
     0.0,
     false,
     7.5,
     true},
    {"OnTheDeadFromAWallFallsAnew",
     2.0,
     false,
     0.0,
     7.5,
     Other::None,
     {0.0, 0.0},
     7.0,
     0.0,
     false,
     7.5,
     true},
    {"HealthAboveMaximumIsCapped",
     2.0,
     true,
     100.5,
     kInf,
     Other::Living,
     {0.3, 0.4},
     1.0,
     100.0,
     true,
     kInf,
     false},
};

class EnemyBlow : public Enemy, public ::testing::WithParamInterface<EnemyBlowCase> {};

TEST_P(EnemyBlow, DamagesByTheDefaultRuleAndFallsOnceDead) {
    const EnemyBlowCase& c = GetParam();
    auto enemy = makeEnemy(cpv(30.0, 30.0), true, c.mass);
    GameObjectProbe::alive(*enemy) = c.alive;
    GameObjectProbe::health(*enemy) = c.health;
    GameObjectProbe::deathTime(*enemy) = c.deathTime;
    cpBody* body = enemy->body();
    // The chase force, a torque and a velocity set beforehand let the test tell a fall, which
    // replaces force and torque, from untouched state, and show that hit never changes the
    // velocity.
    cpBodySetForce(body, cpv(-15.0, -25.5));
    cpBodySetTorque(body, 0.5);
    cpBodySetVelocity(body, cpv(1.0, 2.0));

    auto living = makeDisc();
    auto dead = makeDisc();
    GameObjectProbe::alive(*dead) = false;
    GameObject* other = c.other == Other::None     ? nullptr
                        : c.other == Other::Living ? living.get()
                                                   : dead.get();

    enemy->hit(other, c.v, c.t);

    EXPECT_DOUBLE_EQ(enemy->health(), c.wantHealth);
    EXPECT_EQ(enemy->isAlive(), c.wantAlive);
    EXPECT_EQ(GameObjectProbe::deathTime(*enemy), c.wantDeathTime);
    const cpVect force = cpBodyGetForce(body);
    // A fall replaces the force with a pull of 200 per unit of mass straight down and clears the
    // torque, so mass 3 expects −600.
    if (c.wantFall) {
        EXPECT_EQ(force.x, 0.0);
        EXPECT_EQ(force.y, -200.0 * c.mass);
        EXPECT_EQ(cpBodyGetTorque(body), 0.0);
    } else {
        EXPECT_EQ(force.x, -15.0);
        EXPECT_EQ(force.y, -25.5);
        EXPECT_EQ(cpBodyGetTorque(body), 0.5);
    }
    EXPECT_EQ(cpBodyGetVelocity(body).x, 1.0);
    EXPECT_EQ(cpBodyGetVelocity(body).y, 2.0);
    EXPECT_EQ(living->health(), 102.0);
}

INSTANTIATE_TEST_SUITE_P(Blows, EnemyBlow, ::testing::ValuesIn(kEnemyBlows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Enemy, DeadEnemyFallsStepAfterStepWithoutChasing) {
    auto enemy = makeEnemy(cpv(10.0, 17.0));
    cpBody* body = enemy->body();
    // Speed 700 from nothing takes 70, more than the 68 of health, and kills.
    enemy->hit(nullptr, cpv(0.0, 700.0), 5.0);
    ASSERT_FALSE(enemy->isAlive());
    for (int i = 0; i < 60; ++i) {
        // Every update after the death must keep the fall force (0, −400) for mass 2 and never
        // return to the chase.
        enemy->update(5.0 + i * kDt, kDt);
        cpSpaceStep(m_space, kDt);
    }
    EXPECT_EQ(cpBodyGetForce(body).x, 0.0);
    EXPECT_EQ(cpBodyGetForce(body).y, -400.0);
    EXPECT_NEAR(cpBodyGetVelocity(body).x, 0.0, 1e-12);
    // −400 / 2 = −200 per second squared over 60 steps of kDt, half a second, gives −100.
    EXPECT_NEAR(cpBodyGetVelocity(body).y, -200.0 * 60 * kDt, 1e-9);
}

struct FadeCase {
    const char* name;
    bool alive;
    double deathTime;
    double t;
    double alpha;
};

std::ostream& operator<<(std::ostream& out, const FadeCase& c) {
    return out << c.name;
}

// Worked: alpha is 0.6 while alive, and once dead it is 0.6 times the seconds left before the
// death time: one second left gives 0.6, 0.5 gives 0.3, 0.25 gives 0.15, and at or after the death
// time it is 0. A NaN death time keeps 0.6.
const FadeCase kFades[] = {
    {"Alive", true, kInf, 0.0, 0.6},
    {"AliveLongAfter", true, kInf, 1e9, 0.6},
    {"JustDied", false, 10.0, 9.0, 0.6},
    {"HalfWay", false, 10.0, 9.5, 0.3},
    {"ThreeQuartersOn", false, 10.0, 9.75, 0.15},
    {"AtTheDeathTime", false, 10.0, 10.0, 0.0},
    {"AfterTheDeathTime", false, 10.0, 12.0, 0.0},
    {"NaNTimeLeft", false, kNaN, 9.0, 0.6},
};

class EnemyFade : public Enemy, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(EnemyFade, OutlineAlphaFollowsTheTimeLeft) {
    const FadeCase& c = GetParam();
    auto enemy = makeEnemy(cpvzero, false);
    GameObjectProbe::alive(*enemy) = c.alive;
    GameObjectProbe::deathTime(*enemy) = c.deathTime;
    Canvas canvas;
    canvas.draw(*enemy, c.t, 0.0);

    // The middle of the band along each edge is fully covered by the stroke.
    const cpVect bandPoints[] = {{3.25, 0.0}, {-3.25, 1.0}, {0.5, 3.25}, {-2.0, -3.25}};
    for (const cpVect& p : bandPoints) {
        const Pixel px = canvas.atWorld(p.x, p.y);
        // Alpha is on the 0 to 255 scale, so 0.6 gives 153; the colour must be black whatever the
        // alpha.
        EXPECT_NEAR(px.a, c.alpha * 255.0, 1.5) << "at (" << p.x << ", " << p.y << ")";
        EXPECT_EQ(px.r, 0);
        EXPECT_EQ(px.g, 0);
        EXPECT_EQ(px.b, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Times, EnemyFade, ::testing::ValuesIn(kFades),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Enemy, OutlineIsTheBandInsideTheBoxEdgeAtLineWidthOneAndAHalf) {
    // Two angles, so the band is checked turned as well as square to the axes.
    for (double angle : {0.0, 0.5}) {
        auto enemy = makeEnemy(cpv(0.5, -0.5), false);
        cpBodySetAngle(enemy->body(), angle);
        Canvas canvas;
        const Cairo::RefPtr<Cairo::Context> context = canvas.context();
        // Red and a line width of 7 are set beforehand, so black pixels and a 1.5 band show that
        // draw sets both itself. The test moves the context to the body's position and angle
        // itself before draw.
        context->save();
        context->set_source_rgba(1.0, 0.0, 0.0, 1.0);
        context->set_line_width(7.0);
        context->translate(0.5, -0.5);
        context->rotate(angle);
        enemy->draw(context, 0.0, 0.0);
        // Left at the outline's width for the caller to restore.
        EXPECT_EQ(context->get_line_width(), 1.5);
        context->restore();

        // cpvforangle gives the unit vector for the angle, so cpvrotate carries a body point (u,
        // v) into the world.
        const cpVect turn = cpvforangle(angle);
        for (double u = -4.75; u <= 4.75; u += 0.125) {
            for (double v = -4.75; v <= 4.75; v += 0.125) {
                // The larger coordinate tells which square ring a point lies on: a band from 2.5
                // to 4 is the 1.5 line kept inside the box's edge at 4.
                const double reach = std::fmax(std::fabs(u), std::fabs(v));
                // Inside the inner edge at 2.5, in the band, outside 4.
                int want;
                // Points within 0.1 of either edge are skipped, where antialiasing blends; 153 in
                // the band is the living alpha 0.6 × 255.
                if (reach < 2.5 - 0.1) {
                    want = 0;
                } else if (reach > 2.5 + 0.1 && reach < 4.0 - 0.1) {
                    want = 153;
                } else if (reach > 4.0 + 0.1) {
                    want = 0;
                } else {
                    continue;
                }
                const cpVect p = cpvadd(cpv(0.5, -0.5), cpvrotate(cpv(u, v), turn));
                EXPECT_NEAR(canvas.atWorld(p.x, p.y).a, want, 1.5)
                    << "at (" << u << ", " << v << ") in the body, angle " << angle;
            }
        }
    }
}

TEST_F(Enemy, DestructionTakesShapeSpringAndBodyOutAndReleasesTheTarget) {
    // With the disc in the space too, the counts show which parts go: before, two bodies, two
    // shapes and the spring; after, only the disc's body and shape.
    add(*m_disc);
    auto enemy = makeEnemy(cpv(10.0, 17.0));
    ASSERT_EQ(m_disc.use_count(), 2);
    const SpaceContents before = contentsOf(m_space);
    ASSERT_EQ(before.bodies, 2);
    ASSERT_EQ(before.shapes, 2);
    ASSERT_EQ(before.constraints, 1);

    enemy.reset();

    const SpaceContents after = contentsOf(m_space);
    EXPECT_EQ(after.bodies, 1);
    EXPECT_EQ(after.shapes, 1);
    EXPECT_EQ(after.constraints, 0);
    EXPECT_EQ(m_disc.use_count(), 1);
    EXPECT_TRUE(cpSpaceContainsBody(m_space, m_disc->body()));
}

TEST_F(Enemy, LastEnemyTakesTheTargetDownWithIt) {
    add(*m_disc);
    auto first = makeEnemy(cpv(10.0, 17.0));
    auto second = makeEnemy(cpv(-10.0, 17.0));
    // The weak pointer watches the disc without holding it; after the fixture lets go, only the
    // two enemies keep it.
    std::weak_ptr<GameObject> disc = m_disc;
    m_disc.reset();

    first.reset();
    EXPECT_FALSE(disc.expired());
    // The second enemy still holds the disc, so its shape and the disc's remain.
    EXPECT_EQ(contentsOf(m_space).shapes, 2);

    second.reset();
    // Dropping the last share frees the disc, and its body and shape leave the space with it.
    EXPECT_TRUE(disc.expired());
    const SpaceContents left = contentsOf(m_space);
    EXPECT_EQ(left.bodies, 0);
    EXPECT_EQ(left.shapes, 0);
    EXPECT_EQ(left.constraints, 0);
}

TEST_F(Enemy, SpaceStepsSafelyAfterAnEnemyInContactIsDestroyed) {
    // 8-unit boxes 5 apart overlap, so one step gives the survivor one contact.
    auto doomed = makeEnemy(cpv(0.0, 0.0));
    auto survivor = makeEnemy(cpv(5.0, 0.0));
    cpSpaceStep(m_space, kDt);
    ASSERT_EQ(arbiterCount(survivor->body()), 1);

    doomed.reset();
    // Stepping after the destruction must find that contact gone along with the destroyed body.
    cpSpaceStep(m_space, kDt);

    EXPECT_EQ(arbiterCount(survivor->body()), 0);
    EXPECT_EQ(contentsOf(m_space).bodies, 1);
}

} // namespace
