/*
 * Tests the two player objects the world builds: the disc, whose health and maximum are both 102,
 * and the hammer, which keeps the base health and ignores blows. The InSpace fixture adds objects
 * the way the world does, shapes through addToSpace and then the body. The tests check the shapes'
 * settings, that the disc and hammer never collide, the hammer's steady downward force, cleanup on
 * destruction, and the pictures both objects draw. Drawn output is read back through Canvas and
 * sorted by inkOf into empty, black, grey or other.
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

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
// One step of 1/120 s, used for every space step here.
constexpr double kDt = 1.0 / 120.0;

// The values the world builds them with.
std::unique_ptr<PlayerObject> makeDisc(const cpVect& position = cpvzero) {
    // Mass 10, radius 4.
    return std::make_unique<PlayerObject>(10.0, 4.0, position);
}
std::unique_ptr<HammerObject> makeHammer(const cpVect& position = cpv(0.0, -12.0)) {
    // Mass 20, a 7 by 7 box, placed 12 below the origin.
    return std::make_unique<HammerObject>(20.0, 7.0, 7.0, position);
}

class InSpace : public ::testing::Test {
protected:
    void SetUp() override { m_space = physics::newSpace(); }
    void TearDown() override { cpSpaceFree(m_space); }

    // As the world adds an object: its parts first, then its body.
    void add(GameObject& object) {
        // addToSpace adds only the object's own shapes; the body is left to the caller, as
        // expectPlayerShape checks.
        object.addToSpace(m_space);
        cpSpaceAddBody(m_space, object.body());
    }

    cpSpace* m_space = nullptr;
};

TEST(PlayerObject, StartsWithFullHealthOf102AndTheDiscsMoment) {
    auto disc = makeDisc(cpv(0.0, 0.0));
    EXPECT_TRUE(disc->isAlive());
    EXPECT_EQ(disc->health(), 102.0);
    EXPECT_EQ(disc->maxHealth(), 102.0);
    EXPECT_EQ(GameObjectProbe::deathTime(*disc), kInf);
    EXPECT_EQ(cpBodyGetMass(disc->body()), 10.0);
    // Disc moment 10 * 4² / 2 = 80.
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(disc->body()), 80.0);
    // No shape exists until addToSpace.
    EXPECT_EQ(GameObjectProbe::shape(*disc), nullptr);
    EXPECT_EQ(cpBodyGetSpace(disc->body()), nullptr);
}

TEST(HammerObject, KeepsTheBaseHealthAndHasTheBoxsMoment) {
    auto hammer = makeHammer();
    EXPECT_TRUE(hammer->isAlive());
    EXPECT_EQ(hammer->health(), 68.0);
    EXPECT_EQ(hammer->maxHealth(), 100.0);
    EXPECT_EQ(cpBodyGetMass(hammer->body()), 20.0);
    // Box moment 20 * (7² + 7²) / 12 = 490 / 3.
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(hammer->body()), 490.0 / 3.0);
    EXPECT_EQ(cpBodyGetPosition(hammer->body()).y, -12.0);
    EXPECT_EQ(GameObjectProbe::shape(*hammer), nullptr);
}

TEST(PlayerObject, TakesBlowsByTheDefaultRule) {
    auto disc = makeDisc();
    auto other = makeDisc();
    // A living other and speed 50 cost 5: 102 - 5 = 97. A wall blow of speed 970 then takes far
    // more than the remaining 97, so health stops at 0 and the death time is 4 + 1.
    disc->hit(other.get(), cpv(30.0, 40.0), 3.0);
    EXPECT_DOUBLE_EQ(disc->health(), 97.0);
    disc->hit(nullptr, cpv(0.0, 970.0), 4.0);
    EXPECT_EQ(disc->health(), 0.0);
    EXPECT_FALSE(disc->isAlive());
    EXPECT_EQ(GameObjectProbe::deathTime(*disc), 5.0);
}

// Checks shared by both shapes: the given friction, no bounce, the player group with every
// category and mask, collision type 1, and user data pointing back to the owner.
void expectPlayerShape(cpShape* shape, cpSpace* space, GameObject& owner, double friction) {
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(cpSpaceContainsShape(space, shape));
    EXPECT_EQ(cpShapeGetBody(shape), owner.body());
    EXPECT_EQ(cpShapeGetFriction(shape), friction);
    EXPECT_EQ(cpShapeGetElasticity(shape), 0.0);
    const cpShapeFilter filter = cpShapeGetFilter(shape);
    // Chipmunk skips pairs of shapes in the same group unless the group is zero, and the overlap
    // test below depends on that.
    EXPECT_EQ(filter.group, kPlayerGroup);
    EXPECT_EQ(filter.categories, CP_ALL_CATEGORIES);
    EXPECT_EQ(filter.mask, CP_ALL_CATEGORIES);
    EXPECT_EQ(cpShapeGetCollisionType(shape), 1u);
    EXPECT_EQ(cpShapeGetUserData(shape), static_cast<GameObject*>(&owner));
    // The world adds the body itself, afterwards.
    EXPECT_EQ(cpBodyGetSpace(owner.body()), nullptr);
}

TEST_F(InSpace, DiscShapeIsACircleOfItsRadiusInThePlayersGroup) {
    auto disc = makeDisc();
    disc->addToSpace(m_space);
    cpShape* shape = GameObjectProbe::shape(*disc);
    expectPlayerShape(shape, m_space, *disc, 0.1);
    // A circle of radius 4 centred on the body.
    EXPECT_EQ(cpCircleShapeGetRadius(shape), 4.0);
    EXPECT_EQ(cpCircleShapeGetOffset(shape).x, 0.0);
    EXPECT_EQ(cpCircleShapeGetOffset(shape).y, 0.0);
    cpSpaceAddBody(m_space, disc->body());
}

TEST_F(InSpace, HammerShapeIsABoxOfItsSizeInThePlayersGroup) {
    auto hammer = makeHammer();
    hammer->addToSpace(m_space);
    cpShape* shape = GameObjectProbe::shape(*hammer);
    expectPlayerShape(shape, m_space, *hammer, 0.8);
    // Four corners at ±3.5, half of side 7, with no rounding radius.
    ASSERT_EQ(cpPolyShapeGetCount(shape), 4);
    EXPECT_EQ(cpPolyShapeGetRadius(shape), 0.0);
    for (int i = 0; i < 4; ++i) {
        const cpVect corner = cpPolyShapeGetVert(shape, i);
        EXPECT_EQ(std::fabs(corner.x), 3.5) << "corner " << i;
        EXPECT_EQ(std::fabs(corner.y), 3.5) << "corner " << i;
    }
    cpSpaceAddBody(m_space, hammer->body());
}

// Disc and hammer start at the same point.
TEST_F(InSpace, OverlappingDiscAndHammerNeverTouch) {
    auto disc = makeDisc(cpvzero);
    auto hammer = makeHammer(cpvzero);
    add(*disc);
    add(*hammer);
    for (int i = 0; i < 10; ++i) {
        cpSpaceStep(m_space, kDt);
    }
    // No arbiters after ten steps means no contact was ever made between them.
    EXPECT_EQ(arbiterCount(disc->body()), 0);
    EXPECT_EQ(arbiterCount(hammer->body()), 0);
    // Nothing pushed the disc out of the hammer.
    EXPECT_EQ(cpBodyGetVelocity(disc->body()).x, 0.0);
    EXPECT_EQ(cpBodyGetVelocity(disc->body()).y, 0.0);

    // Control: a shape outside the group in the same place does touch it.
    cpBody* stranger = cpSpaceAddBody(m_space, cpBodyNew(1.0, 1.0));
    // A 2 by 2 box on its own body at the origin with no group set; one step gives the disc
    // exactly one arbiter.
    cpShape* box = cpSpaceAddShape(m_space, cpBoxShapeNew(stranger, 2.0, 2.0, 0.0));
    cpSpaceStep(m_space, kDt);
    EXPECT_EQ(arbiterCount(disc->body()), 1);
    // The stranger belongs to the test, so it is removed and freed before the space.
    cpSpaceRemoveShape(m_space, box);
    cpShapeFree(box);
    cpSpaceRemoveBody(m_space, stranger);
    cpBodyFree(stranger);
}

TEST_F(InSpace, HammerForceIsAppliedOnceAndStaysThroughEveryStep) {
    auto hammer = makeHammer();
    cpBody* body = hammer->body();
    cpBodySetAngle(body, 0.9); // the force must not turn with the body
    add(*hammer);
    // The force is present as soon as the hammer is added: 2000 straight down with no torque,
    // although the body is turned.
    EXPECT_EQ(cpBodyGetForce(body).x, 0.0);
    EXPECT_EQ(cpBodyGetForce(body).y, -2000.0);
    EXPECT_EQ(cpBodyGetTorque(body), 0.0);

    // Damping 0.3 keeps 0.3^dt of the velocity each step, so the expected speed follows vy = vy *
    // keep + (force / mass) * dt, with -2000 / 20 = -100 as the acceleration and no gravity term.
    cpSpaceSetDamping(m_space, 0.3);
    const double keep = std::pow(0.3, kDt);
    double vy = 0.0;
    for (int i = 1; i <= 1200; ++i) {
        cpSpaceStep(m_space, kDt);
        vy = vy * keep - 100.0 * kDt;
        if (i == 1 || i == 2 || i == 1200) {
            // It goes on accelerating the hammer, not just sitting there.
            EXPECT_NEAR(cpBodyGetVelocity(body).y, vy, 1e-9 * std::fabs(vy)) << "step " << i;
            EXPECT_EQ(cpBodyGetVelocity(body).x, 0.0) << "step " << i;
        }
    }
    // After 1200 steps the force still reads the same and the hammer has not started to spin.
    EXPECT_EQ(cpBodyGetForce(body).x, 0.0);
    EXPECT_EQ(cpBodyGetForce(body).y, -2000.0);
    EXPECT_EQ(cpBodyGetTorque(body), 0.0);
    EXPECT_EQ(cpBodyGetAngularVelocity(body), 0.0);
}

// Every mix of wall, living and dead other with ordinary, huge, NaN and infinite blows.
TEST_F(InSpace, HammerIgnoresEveryBlow) {
    auto hammer = makeHammer();
    add(*hammer);
    auto living = makeDisc();
    auto dead = makeDisc();
    GameObjectProbe::alive(*dead) = false;
    GameObject* others[] = {nullptr, living.get(), dead.get()};
    const cpVect blows[] = {cpv(30.0, 40.0), cpv(0.0, 1e6), cpv(kNaN, 0.0), cpv(-kInf, 0.0)};
    for (GameObject* other : others) {
        for (const cpVect& v : blows) {
            hammer->hit(other, v, 5.0);
        }
    }
    // None of the blows changed anything: health stays at the base 68, the hammer stays alive, and
    // its force is untouched.
    EXPECT_EQ(hammer->health(), 68.0);
    EXPECT_TRUE(hammer->isAlive());
    EXPECT_EQ(GameObjectProbe::deathTime(*hammer), kInf);
    EXPECT_EQ(cpBodyGetForce(hammer->body()).y, -2000.0);
}

// Each destructor takes out its own shape and body and nothing else; the final step checks that
// the empty space still steps.
TEST_F(InSpace, DestroyingDiscOrHammerLeavesNothingInTheSpace) {
    auto disc = makeDisc();
    auto hammer = makeHammer();
    add(*disc);
    add(*hammer);
    ASSERT_EQ(contentsOf(m_space).shapes, 2);
    disc.reset();
    EXPECT_EQ(contentsOf(m_space).shapes, 1);
    EXPECT_EQ(contentsOf(m_space).bodies, 1);
    hammer.reset();
    EXPECT_EQ(contentsOf(m_space).shapes, 0);
    EXPECT_EQ(contentsOf(m_space).bodies, 0);
    cpSpaceStep(m_space, kDt);
}

// What a point of the drawn gauge shows.
enum class Ink { Empty, Black, Grey, Other };

// Names an ink for failure messages.
const char* nameOf(Ink ink) {
    switch (ink) {
    case Ink::Empty:
        return "empty";
    case Ink::Black:
        return "black";
    case Ink::Grey:
        return "grey";
    case Ink::Other:
        break;
    }
    return "other";
}

// Sorts a read-back pixel: all zero is empty, nearly opaque with near-zero colour is black, within
// 2 of each channel of the gauge's translucent grey is grey, and anything else is other.
Ink inkOf(const Pixel& p) {
    if (p.a == 0 && p.r == 0 && p.g == 0 && p.b == 0) {
        return Ink::Empty;
    }
    if (p.a >= 254 && p.r <= 1 && p.g <= 1 && p.b <= 1) {
        return Ink::Black;
    }
    // Grey 0.2 at alpha 0.2, premultiplied: about 10 in each colour, 51 alpha.
    const auto near = [](int value, int want) { return std::abs(value - want) <= 2; };
    if (near(p.a, 51) && near(p.r, 10) && near(p.g, 10) && near(p.b, 10)) {
        return Ink::Grey;
    }
    return Ink::Other;
}

struct GaugeCase {
    const char* name;
    double health;
    double angle;
    double spin;
    double lag;
    // Fraction of the turn that is black, counterclockwise on the screen
    // from `start`, an angle counterclockwise from the top.
    double black;
    double start;
};

std::ostream& operator<<(std::ostream& out, const GaugeCase& c) {
    return out << c.name;
}

// Black covers health / 102 of the turn, so 51 gives 0.5 and 25.5 gives 0.25. The body's angle
// never moves the sector, however far the body turns.
const GaugeCase kGauges[] = {
    {"Full", 102.0, 0.0, 0.0, 0.0, 1.0, 0.0},
    {"FullTurned", 102.0, 2.0, 0.0, 0.0, 1.0, 0.0},
    {"Half", 51.0, 0.0, 0.0, 0.0, 0.5, 0.0},
    {"HalfTurnedALittle", 51.0, 0.3, 0.0, 0.0, 0.5, 0.0},
    {"HalfTurnedAQuarter", 51.0, kPi / 2.0, 0.0, 0.0, 0.5, 0.0},
    {"HalfUpsideDown", 51.0, kPi, 0.0, 0.0, 0.5, 0.0},
    {"HalfTurnedBack", 51.0, -2.5, 0.0, 0.0, 0.5, 0.0},
    {"HalfTurnedManyTimes", 51.0, 40.0, 0.0, 0.0, 0.5, 0.0},
    {"Quarter", 25.5, 0.0, 0.0, 0.0, 0.25, 0.0},
    {"QuarterTurned", 25.5, 1.1, 0.0, 0.0, 0.25, 0.0},
    {"Dead", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    {"DeadTurned", 0.0, 0.7, 0.0, 0.0, 0.0, 0.0},
    // Only the look-ahead turn shows: lag times the spin.
    {"HalfSpinningWithLookAhead", 51.0, 0.4, kPi, 0.5, 0.5, kPi / 2.0},
};

class HealthGauge : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(HealthGauge, ShowsHealthLeftInBlackFromTheTopCounterclockwise) {
    const GaugeCase& c = GetParam();
    auto disc = makeDisc();
    GameObjectProbe::health(*disc) = c.health;
    cpBodySetAngle(disc->body(), c.angle);
    cpBodySetAngularVelocity(disc->body(), c.spin);

    Canvas canvas;
    canvas.draw(*disc, 3.0, c.lag);

    // The disc's radius in screen pixels.
    const double radius = 4.0 * Canvas::kScale;
    const double boundaries[] = {c.start, c.start + c.black * 2.0 * kPi};
    // Samples every 5 degrees at three fractions of the radius.
    for (int degree = 0; degree < 360; degree += 5) {
        const double phi = degree * kPi / 180.0;
        // along is the angle from the sector's start, counterclockwise, folded into [0, 2π). fmod
        // keeps the sign of its argument, hence the correction below; with start π/2 and phi 0 it
        // is -π/2 before the correction and 3π/2 after.
        double along = std::fmod(phi - c.start, 2.0 * kPi);
        if (along < 0.0) {
            along += 2.0 * kPi;
        }
        // With black 1 every point is black; with black 0 every point is grey.
        const Ink want = along < c.black * 2.0 * kPi ? Ink::Black : Ink::Grey;
        for (double r : {0.3 * radius, 0.6 * radius, 0.9 * radius}) {
            // Skip points within three pixels of a sector's edge.
            bool onEdge = false;
            // Only a partial sector has edges; a full or empty disc has none to skip.
            if (c.black > 0.0 && c.black < 1.0) {
                for (double edge : boundaries) {
                    // remainder gives the signed angle to the edge in [-π, π]; multiplied by r, it
                    // is about the distance in pixels along the arc.
                    const double gap = std::remainder(phi - edge, 2.0 * kPi);
                    onEdge = onEdge || std::fabs(gap) * r < 3.0;
                }
            }
            if (onEdge) {
                continue;
            }
            // Counterclockwise from the top on screen: x falls with sin phi, and y, which grows
            // downward, falls with cos phi.
            const int x = static_cast<int>(Canvas::kCentre - r * std::sin(phi));
            const int y = static_cast<int>(Canvas::kCentre - r * std::cos(phi));
            const Ink got = inkOf(canvas.atScreen(x, y));
            EXPECT_EQ(got, want) << nameOf(got) << " instead of " << nameOf(want) << " at "
                                 << degree << " degrees from the top, " << r / radius
                                 << " of the radius";
        }
    }
    // A ring at 1.15 of the radius, outside the disc, must be untouched.
    for (int degree = 0; degree < 360; degree += 30) {
        const double phi = degree * kPi / 180.0;
        const double r = 1.15 * radius;
        const int x = static_cast<int>(Canvas::kCentre - r * std::sin(phi));
        const int y = static_cast<int>(Canvas::kCentre - r * std::cos(phi));
        EXPECT_EQ(inkOf(canvas.atScreen(x, y)), Ink::Empty) << "outside, " << degree << " degrees";
    }
}

INSTANTIATE_TEST_SUITE_P(Healths, HealthGauge, ::testing::ValuesIn(kGauges),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid in the body's frame from -4.5 to 4.5 is turned by the body's angle, moved to its
// position, and looked up in world coordinates.
TEST(HammerObject, IsDrawnAsAFilledBlackSquareTurnedWithItsBody) {
    for (double angle : {0.0, 0.3, kPi / 4.0, 2.0}) {
        auto hammer = makeHammer(cpv(0.5, -0.5));
        cpBodySetAngle(hammer->body(), angle);
        Canvas canvas;
        canvas.draw(*hammer, 1.0, 0.0);
        const cpVect turn = cpvforangle(angle);
        for (double u = -4.5; u <= 4.5; u += 0.25) {
            for (double v = -4.5; v <= 4.5; v += 0.25) {
                // The larger of |u| and |v| is below 3.5 exactly inside the square. Points within
                // 0.15 of the edge are skipped, where a pixel may be only partly covered.
                const double reach = std::fmax(std::fabs(u), std::fabs(v));
                if (std::fabs(reach - 3.5) < 0.15) {
                    continue;
                }
                const cpVect p = cpvadd(cpv(0.5, -0.5), cpvrotate(cpv(u, v), turn));
                const Ink want = reach < 3.5 ? Ink::Black : Ink::Empty;
                const Ink got = inkOf(canvas.atWorld(p.x, p.y));
                EXPECT_EQ(got, want)
                    << nameOf(got) << " at (" << u << ", " << v << ") in the body, angle " << angle;
            }
        }
    }
}

} // namespace
