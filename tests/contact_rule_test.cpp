/*
 * Tests the world's contact rule, the begin handler that deals blows, moves the flash, adds score
 * and makes dead enemies fall. The first half steps real spaces in a started world, with the disc
 * at index 0, the hammer at index 1 and enemies added as the spawner adds them. It checks health,
 * death time, flash, score and the enemy's forces after one step, and checks that a lasting
 * contact counts only once. The second half builds ContactRig, a private space whose begin handler
 * sets the chosen velocities and calls GameSys::collisionBegin on a world that is never started.
 * Through it, it checks the order and arguments of hit() calls, checks that swapped arbiters give
 * identical outcomes, and checks how speed becomes a saturating integer score.
 */
#include "PhysicsCompat.h"
#include "Probes.h"
#include "TestSupport.h"

#include <chipmunk/chipmunk_structs.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// kInf is the death time of every living party; its negative is the flash time before any flash
// has been set.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every space step here lasts a 120th of a second; the parties start out overlapping, so a single
// step is enough to reach the begin handler.
constexpr double kDt = 1.0 / 120.0;
// The score never wraps: a sum that would pass this value stays at it.
constexpr std::uint64_t kMaxScore = std::numeric_limits<std::uint64_t>::max();

Cairo::Matrix gameView() {
    // Eight pixels per world unit with y up, and the world origin at pixel (640, 400), the centre
    // of the 1280 by 800 window these worlds are built with.
    return Cairo::Matrix(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);
}

cpCollisionType typeOf(CollisionType type) {
    // The rig tags its shapes with the same numbers the game uses, so the world's rule treats the
    // rig's shapes as walls, players and enemies.
    return static_cast<cpCollisionType>(type);
}

// ---------------------------------------------------------------------------
// Real contacts in a started world: its own space, its own handlers.

class StartedWorld : public ::testing::Test {
protected:
    StartedWorld() : m_world(1280, 800, gameView()) {}

    void SetUp() override {
        m_world.start();
        // The title enemies stand overlapping each other; they would touch.
        objects().resize(2);
        // At time 10 the numbers come out round: a killing blow sets death time 11, and a disc
        // contact moves an unset flash to 10.05.
        GameSysProbe::time(m_world) = 10.0;
    }
    void TearDown() override { m_world.stop(); }

    std::vector<std::shared_ptr<GameObject>>& objects() { return GameSysProbe::objects(m_world); }
    GameObject& disc() { return *objects()[0]; }
    GameObject& hammer() { return *objects()[1]; }
    cpSpace* space() { return GameSysProbe::space(m_world); }
    double& flashTime() { return GameSysProbe::flashTime(m_world); }
    std::uint64_t& score() { return GameSysProbe::score(m_world); }
    void setState(GameState state) { GameSysProbe::state(m_world) = state; }

    // An enemy added as the spawner adds one, chasing the disc.
    ButterEnemyObject& addEnemy(const cpVect& position, const cpVect& velocity) {
        auto enemy = std::make_shared<ButterEnemyObject>(objects()[0], 2.0, 8.0, position);
        enemy->addToSpace(space());
        cpSpaceAddBody(space(), enemy->body());
        cpBodySetVelocity(enemy->body(), velocity);
        // Pushed after the disc and the hammer, so the first enemy added sits at index 2.
        objects().push_back(enemy);
        return *enemy;
    }

    // Steps only the space, not the world, so every blow carries the time that SetUp wrote.
    void stepSpace() { cpSpaceStep(space(), kDt); }

    GameSys m_world;
};

// The party the new enemy is placed to touch; a wall case touches the arena's bottom wall.
enum class First { Disc, Hammer, Wall };

// The probed life state of a disc or an enemy, written before a step and compared after it.
struct Party {
    double health;
    bool alive;
    double deathTime;
};

const Party kFreshDisc{102.0, true, kInf};
const Party kFreshEnemy{68.0, true, kInf};
// Dead by its flag but with health left; the cases that use it expect neither party hurt, no flash
// and no score, only the enemy's fall.
const Party kDeadEnemy{30.0, false, 10.5};

// One step of a started world: where the enemy is placed, which party moves, the state before the
// step, and what must hold after it.
struct WorldContactCase {
    const char* name;
    GameState state;
    First first;
    cpVect firstVelocity;
    cpVect enemyVelocity;
    Party discBefore;
    Party enemyBefore;
    double flashBefore;
    Party discAfter;
    // A blow takes a tenth of the relative speed from health: at speed 50 the disc goes from 102
    // to 97 and the enemy from 68 to 63, and at 0.9 each loses 0.09.
    Party enemyAfter;
    // Otherwise the enemy's forces stay as they were.
    bool enemyFalls;
    // A disc contact with a living enemy sets the flash to the later of the flash and the time,
    // plus 0.05: from -kInf at time 10 it becomes 10.05, and from 12 it becomes 12.05.
    double flashAfter;
    // The relative speed, truncated, added only when the enemy lives through the contact: 50 for
    // speed 50, and nothing for speed 0.9 or for a kill.
    std::uint64_t scoreGain;
};

std::ostream& operator<<(std::ostream& out, const WorldContactCase& c) {
    return out << c.name;
}

// Before: disc, enemy, flash. After: disc, enemy, whether the enemy falls,
// flash, score gained.
// clang-format off
const WorldContactCase kWorldContacts[] = {
    {"DiscMeetsFreshEnemy", GameState::Playing, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     {97.0, true, kInf}, {63.0, true, kInf}, false, 10.05, 50},
    {"FlashAlreadyLater", GameState::Playing, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, 12.0,
     {97.0, true, kInf}, {63.0, true, kInf}, false, 12.05, 50},
    {"DiscDiesEnemyUnharmedStillScores", GameState::Playing, First::Disc, {40.0, 0.0}, {0.0, 0.0},
     {3.0, true, kInf}, kFreshEnemy, -kInf,
     {0.0, false, 11.0}, kFreshEnemy, false, 10.05, 40},
    {"DeadDiscStillFlashes", GameState::Playing, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     {0.0, false, 10.5}, kFreshEnemy, -kInf,
     {0.0, false, 10.5}, kFreshEnemy, false, 10.05, 50},
    {"DeadEnemyOnlyFalls", GameState::Playing, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     kFreshDisc, kDeadEnemy, -kInf,
     kFreshDisc, kDeadEnemy, true, -kInf, 0},
    {"SlowContactScoresNothing", GameState::Playing, First::Disc, {0.9, 0.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     {101.91, true, kInf}, {67.91, true, kInf}, false, 10.05, 0},
    {"HammerMeetsFreshEnemy", GameState::Playing, First::Hammer, {0.0, -20.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, {66.0, true, kInf}, false, -kInf, 20},
    {"HammerKillsScoresNothing", GameState::Playing, First::Hammer, {0.0, -20.0}, {0.0, 0.0},
     kFreshDisc, {2.0, true, kInf}, -kInf,
     kFreshDisc, {0.0, false, 11.0}, true, -kInf, 0},
    {"HammerOnDeadEnemyOnlyFalls", GameState::Playing, First::Hammer, {0.0, -20.0}, {0.0, 0.0},
     kFreshDisc, kDeadEnemy, -kInf,
     kFreshDisc, kDeadEnemy, true, -kInf, 0},
    {"WallMeetsFreshEnemy", GameState::Playing, First::Wall, {0.0, 0.0}, {0.0, -30.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, {65.0, true, kInf}, false, -kInf, 30},
    {"TitleDisc", GameState::Title, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, kFreshEnemy, false, -kInf, 0},
    {"TitleHammer", GameState::Title, First::Hammer, {0.0, -20.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, kFreshEnemy, false, -kInf, 0},
    {"TitleWall", GameState::Title, First::Wall, {0.0, 0.0}, {0.0, -30.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, kFreshEnemy, false, -kInf, 0},
    {"GameOverDisc", GameState::GameOver, First::Disc, {30.0, 40.0}, {0.0, 0.0},
     kFreshDisc, kFreshEnemy, -kInf,
     kFreshDisc, kFreshEnemy, false, -kInf, 0},
};
// clang-format on

void set(GameObject& object, const Party& p) {
    // Writes the three fields directly, so a case can pair any health with any alive flag and any
    // death time.
    GameObjectProbe::health(object) = p.health;
    GameObjectProbe::alive(object) = p.alive;
    GameObjectProbe::deathTime(object) = p.deathTime;
}

// who names the party in failure messages; death time is compared exactly, since kInf, 10.5 and 11
// are all exact.
void expectParty(GameObject& object, const Party& p, const char* who) {
    EXPECT_DOUBLE_EQ(object.health(), p.health) << who;
    EXPECT_EQ(object.isAlive(), p.alive) << who;
    EXPECT_EQ(GameObjectProbe::deathTime(object), p.deathTime) << who;
}

class WorldContact : public StartedWorld, public ::testing::WithParamInterface<WorldContactCase> {};

TEST_P(WorldContact, DealsBlowsFlashAndScoreOnceAndLetsTheContactHappen) {
    const WorldContactCase& c = GetParam();
    setState(c.state);
    flashTime() = c.flashBefore;
    // Starting at 1000 tells a gain of zero apart from the score being reset.
    score() = 1000;
    set(disc(), c.discBefore);

    // Each enemy overlaps the first party a little, nothing else.
    cpVect where = cpv(6.0, 0.0); // beside the disc
    if (c.first == First::Hammer) {
        where = cpv(0.0, -18.5); // under the hammer at (0, -12)
    } else if (c.first == First::Wall) {
        where = cpv(50.0, -87.0); // across the bottom wall at y = -90
    }
    ButterEnemyObject& enemy = addEnemy(where, c.enemyVelocity);
    set(enemy, c.enemyBefore);
    cpBody* enemyBody = enemy.body();
    // Marker values: a fall replaces them, and any other outcome must leave them exactly as they
    // were set.
    cpBodySetForce(enemyBody, cpv(-15.0, -25.5));
    cpBodySetTorque(enemyBody, 0.5);
    // Only the disc or the hammer gets the case's first velocity; in wall cases the wall stays
    // still and the enemy's own velocity makes the contact.
    if (c.first == First::Disc) {
        cpBodySetVelocity(disc().body(), c.firstVelocity);
    } else if (c.first == First::Hammer) {
        cpBodySetVelocity(hammer().body(), c.firstVelocity);
    }

    stepSpace();

    expectParty(disc(), c.discAfter, "disc");
    expectParty(enemy, c.enemyAfter, "enemy");
    // The hammer is never the target of a blow, so it stays at full health in every case.
    expectParty(hammer(), Party{68.0, true, kInf}, "hammer");
    EXPECT_DOUBLE_EQ(flashTime(), c.flashAfter);
    EXPECT_EQ(score(), 1000 + c.scoreGain);
    const cpVect force = cpBodyGetForce(enemyBody);
    if (c.enemyFalls) {
        EXPECT_EQ(force.x, 0.0);
        // A falling enemy is left with only a downward force of 400 and no torque.
        EXPECT_EQ(force.y, -400.0);
        EXPECT_EQ(cpBodyGetTorque(enemyBody), 0.0);
    } else {
        EXPECT_EQ(force.x, -15.0);
        EXPECT_EQ(force.y, -25.5);
        EXPECT_EQ(cpBodyGetTorque(enemyBody), 0.5);
    }
    // The rule answered true: the contact was kept and solved.
    EXPECT_EQ(arbiterCount(enemyBody), 1);

    // A lasting contact is one blow, not one per step.
    const double health = enemy.health();
    const std::uint64_t scored = score();
    for (int i = 0; i < 3; ++i) {
        stepSpace();
    }
    // Compared exactly: any further begin call would have cut the health or added to the score.
    EXPECT_EQ(enemy.health(), health);
    EXPECT_EQ(score(), scored);
}

// Each instance is named after its case, so the case names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, WorldContact, ::testing::ValuesIn(kWorldContacts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedWorld, TwoEnemiesOnTheDiscInOneStepEachAddToTheFlash) {
    setState(GameState::Playing);
    ButterEnemyObject& left = addEnemy(cpv(-6.0, 0.0), cpv(20.0, 0.0));
    ButterEnemyObject& right = addEnemy(cpv(6.0, 0.0), cpv(-20.0, 0.0));

    stepSpace();

    // Each disc contact adds 0.05 to the flash already set, so the second contact extends 10.05
    // instead of starting again from the time.
    EXPECT_DOUBLE_EQ(flashTime(), 10.05 + 0.05);
    // Each enemy reaches the still disc at speed 20, a blow of 2 per contact, so the disc goes
    // from 102 to 98 and the score from 0 to 20 + 20.
    EXPECT_DOUBLE_EQ(disc().health(), 98.0);
    EXPECT_DOUBLE_EQ(left.health(), 66.0);
    EXPECT_DOUBLE_EQ(right.health(), 66.0);
    EXPECT_EQ(score(), 40u);
}

TEST_F(StartedWorld, EachContactDropsItsOwnFraction) {
    setState(GameState::Playing);
    // Speed 12.7 scores 12: each contact's speed is truncated on its own before it is added.
    addEnemy(cpv(6.0, 0.0), cpv(-12.7, 0.0));
    stepSpace();
    EXPECT_EQ(score(), 12u);

    // Reset because the first contact pushed the disc, so the second enemy also meets it at 12.7;
    // the score reaches 24, not the 25 that a running sum of 25.4 would give.
    cpBodySetVelocity(disc().body(), cpvzero);
    addEnemy(cpv(-6.0, 0.0), cpv(12.7, 0.0));
    stepSpace();
    EXPECT_EQ(score(), 24u);
}

struct EnemyPairCase {
    const char* name;
    double speed;
    double lowerHealth;
    double higherHealth;
    std::uint64_t scoreGain;
};

std::ostream& operator<<(std::ostream& out, const EnemyPairCase& c) {
    return out << c.name;
}

// Each enemy moves at half the speed toward the other, so their relative speed is the case's
// speed: 20 costs each enemy 2, and 700 costs 70, more than the 68 the first enemy has.
const EnemyPairCase kEnemyPairs[] = {
    {"BothHurt", 20.0, 66.0, 66.0, 20},
    {"FirstDiesSecondUnharmed", 700.0, 0.0, 68.0, 700},
};

class EnemyPair : public StartedWorld, public ::testing::WithParamInterface<EnemyPairCase> {};

TEST_P(EnemyPair, FirstIsHitFirstAndTheContactScoresIfTheSecondLives) {
    const EnemyPairCase& c = GetParam();
    setState(GameState::Playing);
    // Head on: still overlapping after the step has moved them.
    ButterEnemyObject& a = addEnemy(cpv(50.0, 0.0), cpv(c.speed / 2.0, 0.0));
    ButterEnemyObject& b = addEnemy(cpv(56.0, 0.0), cpv(-c.speed / 2.0, 0.0));

    stepSpace();

    // Which of the two is first is the library's choice.
    ButterEnemyObject& lower = a.health() <= b.health() ? a : b;
    ButterEnemyObject& higher = &lower == &a ? b : a;
    EXPECT_DOUBLE_EQ(lower.health(), c.lowerHealth);
    EXPECT_DOUBLE_EQ(higher.health(), c.higherHealth);
    EXPECT_TRUE(higher.isAlive());
    EXPECT_EQ(lower.isAlive(), c.lowerHealth > 0.0);
    if (!lower.isAlive()) {
        EXPECT_EQ(GameObjectProbe::deathTime(lower), 11.0);
        EXPECT_EQ(cpBodyGetForce(lower.body()).y, -400.0);
    }
    // The survivor scores the full relative speed, which is 700 in the fatal case.
    EXPECT_EQ(score(), c.scoreGain);
    // No disc takes part, so the flash stays unset.
    EXPECT_EQ(flashTime(), -kInf);
}

INSTANTIATE_TEST_SUITE_P(Speeds, EnemyPair, ::testing::ValuesIn(kEnemyPairs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedWorld, BlowsCarryTheStartTimeOfTheWorldsStep) {
    // The world's own time is 0, so only the t passed to step can make the death time 11 and the
    // flash 10.05.
    GameSysProbe::time(m_world) = 0.0;
    setState(GameState::Playing);
    GameObjectProbe::health(disc()) = 3.0;
    ButterEnemyObject& enemy = addEnemy(cpv(6.0, 0.0), cpvzero);
    // The disc has 3 health and closes at 40, a blow of 4. It dies first, which leaves the enemy
    // unharmed, yet the contact still scores 40.
    cpBodySetVelocity(disc().body(), cpv(40.0, 0.0));

    m_world.step(10.0, kDt);

    EXPECT_FALSE(disc().isAlive());
    EXPECT_EQ(GameObjectProbe::deathTime(disc()), 11.0);
    EXPECT_DOUBLE_EQ(flashTime(), 10.05);
    EXPECT_EQ(score(), 40u);
    EXPECT_EQ(enemy.health(), 68.0);
}

// ---------------------------------------------------------------------------
// Real arbiters from a space of the test's own, whose begin handler hands
// each new contact to the world under test. The velocities are set on the
// two bodies at the moment of the contact, so any value can be had, and the
// shapes' kinds decide whether the arbiter holds the pair swapped.

enum class Form { Circle, Box, Segment };

// One party to a rig contact: the object put on its shape, its collision type, its shape kind, and
// the velocity set at the moment of contact.
struct Side {
    GameObject* object;
    CollisionType type;
    Form form;
    cpVect velocity;
    // Spin gives the contact point a velocity of its own, which the rule
    // must not read: only the bodies' linear velocities count.
    double spin = 0.0;
};

// What the rig saw: how many begin calls ran, what the rule answered, and whether the arbiter held
// the pair swapped.
struct RigReport {
    int calls = 0;
    cpBool answer = cpFalse;
    bool swapped = false;
};

// A private space holding one contact between two prepared shapes; the world's collisionBegin is
// called from the space's begin handler.
class ContactRig {
public:
    // One contact between first and second, the second the enemy.
    static RigReport touch(GameSys& world, const Side& first, const Side& second) {
        ContactRig rig(world, first, second);
        // A one-millisecond step: the shapes start out overlapping, so this single step creates
        // the arbiter and runs the begin handler once.
        cpSpaceStep(rig.m_space, 1e-3);
        return rig.m_report;
    }

    ~ContactRig() {
        // Shapes go before their bodies and everything goes before the space; the space's static
        // body, which segment sides use, belongs to the space and is not freed here.
        for (cpShape* shape : m_shapes) {
            cpSpaceRemoveShape(m_space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : m_bodies) {
            if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC) {
                cpSpaceRemoveBody(m_space, body);
                cpBodyFree(body);
            }
        }
        cpSpaceFree(m_space);
    }
    ContactRig(const ContactRig&) = delete;
    ContactRig& operator=(const ContactRig&) = delete;

private:
    ContactRig(GameSys& world, const Side& first, const Side& second)
        : m_world(world), m_sides{first, second}, m_space(physics::newSpace()) {
        const cpCollisionType wall = typeOf(CollisionType::Wall);
        const cpCollisionType enemy = typeOf(CollisionType::Enemy);
        const cpCollisionType player = typeOf(CollisionType::Player);
        // Every handler takes the enemy as its second type, matching the order of the sides that
        // touch is given.
        physics::addBeginHandler(m_space, wall, enemy, forward, this);
        physics::addBeginHandler(m_space, enemy, enemy, forward, this);
        physics::addBeginHandler(m_space, player, enemy, forward, this);
        for (int i = 0; i < 2; ++i) {
            const Side& side = m_sides[i];
            // The second shape sits half a unit above the first, so a circle of radius 1, a 2 by 2
            // box and a segment overlap in every pairing.
            const double y = 0.5 * i;
            cpBody* body = nullptr;
            cpShape* shape = nullptr;
            if (side.form == Form::Segment) {
                body = cpSpaceGetStaticBody(m_space);
                shape = cpSegmentShapeNew(body, cpv(-5.0, y), cpv(5.0, y), 0.0);
            } else {
                // Mass and moment of 1; the handler forces the velocities anyway.
                body = cpSpaceAddBody(m_space, cpBodyNew(1.0, 1.0));
                cpBodySetPosition(body, cpv(0.0, y));
                shape = side.form == Form::Circle ? cpCircleShapeNew(body, 1.0, cpvzero)
                                                  : cpBoxShapeNew(body, 2.0, 2.0, 0.0);
            }
            cpShapeSetCollisionType(shape, typeOf(side.type));
            // The rule finds each party's object through this pointer; a wall side gives null.
            cpShapeSetUserData(shape, side.object);
            cpSpaceAddShape(m_space, shape);
            m_bodies[i] = body;
            m_shapes[i] = shape;
        }
    }

    static cpBool forward(cpArbiter* arbiter, cpSpace* space, cpDataPointer data) {
        auto* rig = static_cast<ContactRig*>(data);
        // The case's velocities exist only during the rule's call: they are set just before it and
        // zeroed just after it.
        rig->setVelocities(true);
        ++rig->m_report.calls;
        // swapped is read from the arbiter's own structure, which is why chipmunk_structs.h is
        // included.
        rig->m_report.swapped = arbiter->swapped;
        rig->m_report.answer = rig->m_world.collisionBegin(arbiter, space);
        // Keep the solver away from whatever the case asked for.
        rig->setVelocities(false);
        // Handed back to the space, so the rule's answer decides whether the contact is kept.
        return rig->m_report.answer;
    }

    void setVelocities(bool asked) {
        for (int i = 0; i < 2; ++i) {
            // Static bodies are skipped, so a wall side's velocity and spin are never applied; the
            // wall cases give zero for both anyway.
            if (cpBodyGetType(m_bodies[i]) == CP_BODY_TYPE_DYNAMIC) {
                cpBodySetVelocity(m_bodies[i], asked ? m_sides[i].velocity : cpvzero);
                cpBodySetAngularVelocity(m_bodies[i], asked ? m_sides[i].spin : 0.0);
            }
        }
    }

    GameSys& m_world;
    Side m_sides[2];
    cpSpace* m_space;
    // Segment sides store the static body here too, which is why both the destructor and
    // setVelocities check the body type.
    cpBody* m_bodies[2] = {nullptr, nullptr};
    cpShape* m_shapes[2] = {nullptr, nullptr};
    RigReport m_report;
};

// The forms that make the arbiter hold the pair in handler order, or swapped:
// the library orders a pair by shape kind, circle before segment before box.
Form firstForm(bool wall, bool swapped) {
    // A wall is always a segment, so only the enemy's form flips the pair: a box enemy keeps
    // handler order, and a circle enemy comes before the segment.
    if (wall) {
        return Form::Segment;
    }
    return swapped ? Form::Box : Form::Circle;
}
Form enemyForm(bool swapped) {
    return swapped ? Form::Circle : Form::Box;
}

// A world that is never started: the rule needs only its fields.
class RuleWorld : public ::testing::Test {
protected:
    // Playing at time 10, so blows carry t = 10, deaths get 11, and a disc flash gives 10.05.
    RuleWorld() : m_world(1280, 800, gameView()) {
        GameSysProbe::time(m_world) = 10.0;
        GameSysProbe::state(m_world) = GameState::Playing;
    }

    GameSys m_world;
};

// One call to hit(): who was hit, by whom, with what velocity, and at what time.
struct Hit {
    GameObject* target;
    GameObject* other;
    cpVect v;
    double t;
};

// Takes blows by the default rule and writes each one down.
class RecordingObject final : public GameObject {
public:
    // Its own body never enters a space; the rig supplies the shapes and bodies that the rule
    // sees.
    explicit RecordingObject(std::vector<Hit>& log) : GameObject(1.0, 1.0, cpvzero), m_log(log) {}
    void addToSpace(cpSpace*) override {}
    void update(double, double) override {}
    void draw(Cairo::RefPtr<Cairo::Context>, double, double) override {}
    void hit(GameObject* other, const cpVect& v, double t) override {
        m_log.push_back({this, other, v, t});
        // Passed on after being noted, so health and death follow the default rule.
        GameObject::hit(other, v, t);
    }

private:
    std::vector<Hit>& m_log;
};

// Used to index the parties array in the test body, so the enumerators must stay in that array's
// order.
enum class Role { Disc, Hammer, Wall, FirstEnemy, Enemy };

struct ExpectedHit {
    Role target;
    Role other;
    cpVect v;
};

// One contact for the rule: the state, who touches the enemy, whether the enemy lives, the
// velocities, the expected flash and score, and the hit() calls expected.
struct CallCase {
    const char* name;
    GameState state;
    Role first;
    bool enemyAlive;
    cpVect firstVelocity;
    cpVect enemyVelocity;
    double flashAfter;
    std::uint64_t scoreGain;
    // In call order. Each blow's velocity is the target's velocity minus the other party's: a
    // still enemy struck by the disc at (30, 40) gets (-30, -40), and under the hammer falling at
    // 20 it gets (0, 20).
    std::vector<ExpectedHit> hits;
    // Spin gives the contact point extra velocity, which must reach neither the blows nor the
    // score.
    double firstSpin = 0.0;
    double enemySpin = 0.0;
};

const cpVect kStill{0.0, 0.0};
// Speed 50: a blow of 5 and a score of 50.
const cpVect kBlow{30.0, 40.0};
const cpVect kBack{-30.0, -40.0};
const cpVect kHammerDown{0.0, -20.0};
const cpVect kEnemyDown{0.0, -30.0};
// Outside Playing the rule deals no blow and scores nothing, yet it still answers true. The hammer
// and the wall are never hit themselves. The disc and a dead enemy still hit each other, but
// nothing flashes or scores.
constexpr GameState kPlaying = GameState::Playing;

// clang-format off
const CallCase kCalls[] = {
    {"Disc", kPlaying, Role::Disc, true, kBlow, kStill, 10.05, 50,
     {{Role::Disc, Role::Enemy, kBlow}, {Role::Enemy, Role::Disc, kBack}}},
    {"DiscAndDeadEnemy", kPlaying, Role::Disc, false, kBlow, kStill, -kInf, 0,
     {{Role::Disc, Role::Enemy, kBlow}, {Role::Enemy, Role::Disc, kBack}}},
    {"Hammer", kPlaying, Role::Hammer, true, kHammerDown, kStill, -kInf, 20,
     {{Role::Enemy, Role::Hammer, {0.0, 20.0}}}},
    {"Wall", kPlaying, Role::Wall, true, kStill, kEnemyDown, -kInf, 30,
     {{Role::Enemy, Role::Wall, kEnemyDown}}},
    {"EnemyPair", kPlaying, Role::FirstEnemy, true, kBlow, kStill, -kInf, 50,
     {{Role::FirstEnemy, Role::Enemy, kBlow}, {Role::Enemy, Role::FirstEnemy, kBack}}},
    {"TitleDisc", GameState::Title, Role::Disc, true, kBlow, kStill, -kInf, 0, {}},
    {"TitleHammer", GameState::Title, Role::Hammer, true, kHammerDown, kStill, -kInf, 0, {}},
    {"TitleWall", GameState::Title, Role::Wall, true, kStill, kEnemyDown, -kInf, 0, {}},
    {"TitleEnemyPair", GameState::Title, Role::FirstEnemy, true, kBlow, kStill, -kInf, 0, {}},
    {"GameOverDisc", GameState::GameOver, Role::Disc, true, kBlow, kStill, -kInf, 0, {}},
    {"GameOverEnemyPair", GameState::GameOver, Role::FirstEnemy, true, kBlow, kStill, -kInf, 0, {}},
    {"SpinningDisc", kPlaying, Role::Disc, true, kBlow, kStill, 10.05, 50,
     {{Role::Disc, Role::Enemy, kBlow}, {Role::Enemy, Role::Disc, kBack}}, 6.0, 0.0},
    {"SpinningEnemyOnTheDisc", kPlaying, Role::Disc, true, kBlow, kStill, 10.05, 50,
     {{Role::Disc, Role::Enemy, kBlow}, {Role::Enemy, Role::Disc, kBack}}, 0.0, -9.0},
    {"SpinningHammer", kPlaying, Role::Hammer, true, kHammerDown, kStill, -kInf, 20,
     {{Role::Enemy, Role::Hammer, {0.0, 20.0}}}, 4.0, 0.0},
    {"SpinningEnemyOnTheWall", kPlaying, Role::Wall, true, kStill, kEnemyDown, -kInf, 30,
     {{Role::Enemy, Role::Wall, kEnemyDown}}, 0.0, 7.0},
    {"SpinningEnemyPair", kPlaying, Role::FirstEnemy, true, kBlow, kStill, -kInf, 50,
     {{Role::FirstEnemy, Role::Enemy, kBlow}, {Role::Enemy, Role::FirstEnemy, kBack}}, 5.0, -8.0},
};
// clang-format on

using CallParam = std::tuple<const CallCase*, bool>;

// Each case runs once in handler order and once swapped, except enemy pairs, which run in handler
// order only.
std::vector<CallParam> callParams() {
    std::vector<CallParam> params;
    for (const CallCase& c : kCalls) {
        params.emplace_back(&c, false);
        // Two enemies are of one type: their pair is never swapped.
        if (c.first != Role::FirstEnemy) {
            params.emplace_back(&c, true);
        }
    }
    return params;
}

// Names a role in trace messages; Enemy leaves the switch and gets the name returned at the end.
const char* nameOf(Role role) {
    switch (role) {
    case Role::Disc:
        return "disc";
    case Role::Hammer:
        return "hammer";
    case Role::Wall:
        return "wall";
    case Role::FirstEnemy:
        return "first enemy";
    case Role::Enemy:
        break;
    }
    return "enemy";
}

class ContactRuleCalls : public RuleWorld, public ::testing::WithParamInterface<CallParam> {};

TEST_P(ContactRuleCalls, HitsWhoItShouldWithWhatItShouldInOrder) {
    const CallCase& c = *std::get<0>(GetParam());
    const bool swapped = std::get<1>(GetParam());
    GameSysProbe::state(m_world) = c.state;
    std::vector<Hit> log;
    auto disc = std::make_shared<RecordingObject>(log);
    auto hammer = std::make_shared<RecordingObject>(log);
    // Both enemies are locals kept out of the world's objects, where only the disc and the hammer
    // are listed.
    RecordingObject firstEnemy(log);
    RecordingObject enemy(log);
    GameObjectProbe::alive(enemy) = c.enemyAlive;
    // Both carry the Player type, so only their places at index 0 and index 1 of the world's
    // objects tell the disc from the hammer.
    GameSysProbe::objects(m_world) = {disc, hammer};

    // Slots follow Role's order; the wall has no object, matching the null that the rig puts on a
    // wall shape.
    GameObject* const parties[] = {disc.get(), hammer.get(), nullptr, &firstEnemy, &enemy};
    const auto who = [&parties](Role role) { return parties[static_cast<int>(role)]; };
    // The first side is a wall, an enemy, or otherwise a player, the type the disc and the hammer
    // share.
    const CollisionType firstType = c.first == Role::Wall         ? CollisionType::Wall
                                    : c.first == Role::FirstEnemy ? CollisionType::Enemy
                                                                  : CollisionType::Player;
    const RigReport report = ContactRig::touch(
        m_world,
        Side{who(c.first), firstType, firstForm(c.first == Role::Wall, swapped), c.firstVelocity,
             c.firstSpin},
        Side{&enemy, CollisionType::Enemy, enemyForm(swapped), c.enemyVelocity, c.enemySpin});

    ASSERT_EQ(report.calls, 1);
    // Confirms that the chosen forms gave the intended order, so the swapped variant really tests
    // a swapped arbiter.
    EXPECT_EQ(report.swapped, swapped);
    // The rule keeps every contact, even in the title and game-over states.
    EXPECT_TRUE(report.answer);
    ASSERT_EQ(log.size(), c.hits.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        const ExpectedHit& want = c.hits[i];
        SCOPED_TRACE(::testing::Message() << "blow " << i << " on the " << nameOf(want.target));
        EXPECT_EQ(log[i].target, who(want.target));
        EXPECT_EQ(log[i].other, who(want.other)) << "from the " << nameOf(want.other);
        EXPECT_EQ(log[i].v.x, want.v.x);
        EXPECT_EQ(log[i].v.y, want.v.y);
        // Every blow carries the world's time of 10, set in RuleWorld.
        EXPECT_EQ(log[i].t, 10.0);
    }
    EXPECT_DOUBLE_EQ(GameSysProbe::flashTime(m_world), c.flashAfter);
    EXPECT_EQ(GameSysProbe::score(m_world), c.scoreGain);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactRuleCalls, ::testing::ValuesIn(callParams()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->name) +
                                    (std::get<1>(info.param) ? "Swapped" : "");
                         });

// The same contact of real objects, once in handler order and once swapped.
struct SwapCase {
    const char* name;
    First first;
    double discHealth;
    double enemyHealth;
    cpVect firstVelocity;
    cpVect enemyVelocity;
};

std::ostream& operator<<(std::ostream& out, const SwapCase& c) {
    return out << c.name;
}

// Each contact must change some health. In EnemyDiesOnDisc the parties close at (36, 39), a speed
// of about 53.1, so the blow of 5.3 kills an enemy with 4 health.
const SwapCase kSwaps[] = {
    {"Disc", First::Disc, 102.0, 68.0, {30.0, 40.0}, {0.0, 0.0}},
    {"DiscDies", First::Disc, 3.0, 68.0, {-40.0, 0.0}, {0.0, 0.0}},
    {"EnemyDiesOnDisc", First::Disc, 102.0, 4.0, {30.0, 40.0}, {-6.0, 1.0}},
    {"Hammer", First::Hammer, 102.0, 68.0, {0.0, -20.0}, {0.0, 0.0}},
    {"HammerKills", First::Hammer, 102.0, 2.0, {0.0, -20.0}, {3.0, 0.0}},
    {"Wall", First::Wall, 102.0, 68.0, {0.0, 0.0}, {0.0, -30.0}},
};

// Everything the rule could change, read after one run and compared between the plain run and the
// swapped run.
struct Outcome {
    double discHealth;
    bool discAlive;
    double discDeathTime;
    double enemyHealth;
    bool enemyAlive;
    double enemyDeathTime;
    cpVect enemyForce;
    double enemyTorque;
    double flashTime;
    std::uint64_t score;
    RigReport report;
};

class SwappedOrder : public RuleWorld, public ::testing::WithParamInterface<SwapCase> {
protected:
    Outcome run(bool swapped) {
        const SwapCase& c = GetParam();
        // The flash and score are reset and new objects are built, so the swapped run starts
        // exactly as the plain run did.
        GameSysProbe::flashTime(m_world) = -kInf;
        GameSysProbe::score(m_world) = 0;
        auto disc = std::make_shared<PlayerObject>(10.0, 4.0, cpvzero);
        auto hammer = std::make_shared<HammerObject>(20.0, 7.0, 7.0, cpv(0.0, -12.0));
        GameSysProbe::objects(m_world) = {disc, hammer};
        // A local enemy that chases the disc but is kept out of the world's objects.
        ButterEnemyObject enemy(disc, 2.0, 8.0, cpv(6.0, 0.0));
        GameObjectProbe::health(*disc) = c.discHealth;
        GameObjectProbe::health(enemy) = c.enemyHealth;
        // A marker force, as in the started-world cases, that shows whether the enemy fell.
        cpBodySetForce(enemy.body(), cpv(-15.0, -25.5));

        GameObject* first = c.first == First::Disc     ? static_cast<GameObject*>(disc.get())
                            : c.first == First::Hammer ? hammer.get()
                                                       : nullptr;
        const CollisionType type =
            c.first == First::Wall ? CollisionType::Wall : CollisionType::Player;
        const RigReport report = ContactRig::touch(
            m_world, Side{first, type, firstForm(c.first == First::Wall, swapped), c.firstVelocity},
            Side{&enemy, CollisionType::Enemy, enemyForm(swapped), c.enemyVelocity});

        // The force read here is on the enemy object's own body, not on the body the rig made for
        // its shape.
        Outcome o{disc->health(),
                  disc->isAlive(),
                  GameObjectProbe::deathTime(*disc),
                  enemy.health(),
                  enemy.isAlive(),
                  GameObjectProbe::deathTime(enemy),
                  cpBodyGetForce(enemy.body()),
                  cpBodyGetTorque(enemy.body()),
                  GameSysProbe::flashTime(m_world),
                  GameSysProbe::score(m_world),
                  report};
        // Drops the world's shared pointers to this run's disc and hammer before the run returns.
        GameSysProbe::objects(m_world).clear();
        return o;
    }
};

TEST_P(SwappedOrder, GivesExactlyTheSameOutcome) {
    const Outcome plain = run(false);
    const Outcome swapped = run(true);
    ASSERT_FALSE(plain.report.swapped);
    ASSERT_TRUE(swapped.report.swapped);
    EXPECT_EQ(plain.report.calls, 1);
    EXPECT_EQ(swapped.report.calls, 1);
    EXPECT_TRUE(plain.report.answer);
    EXPECT_TRUE(swapped.report.answer);
    EXPECT_EQ(swapped.discHealth, plain.discHealth);
    EXPECT_EQ(swapped.discAlive, plain.discAlive);
    EXPECT_EQ(swapped.discDeathTime, plain.discDeathTime);
    EXPECT_EQ(swapped.enemyHealth, plain.enemyHealth);
    EXPECT_EQ(swapped.enemyAlive, plain.enemyAlive);
    EXPECT_EQ(swapped.enemyDeathTime, plain.enemyDeathTime);
    EXPECT_EQ(swapped.enemyForce.x, plain.enemyForce.x);
    EXPECT_EQ(swapped.enemyForce.y, plain.enemyForce.y);
    EXPECT_EQ(swapped.enemyTorque, plain.enemyTorque);
    EXPECT_EQ(swapped.flashTime, plain.flashTime);
    EXPECT_EQ(swapped.score, plain.score);
    // The contact did something, so that sameness means something.
    EXPECT_TRUE(plain.enemyHealth < GetParam().enemyHealth ||
                plain.discHealth < GetParam().discHealth);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedOrder, ::testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

// Scoring, with an enemy tough enough to live through any blow.
struct ScoreCase {
    const char* name;
    std::uint64_t before;
    double speed;
    std::uint64_t after;
};

std::ostream& operator<<(std::ostream& out, const ScoreCase& c) {
    return out << c.name;
}

// 2^63 + 4096 is exact in a double, so no rounding hides in LargeButExact.
constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;

// kMaxScore - 2047 is 2^64 - 2048, which is exact because doubles near that size are 2048 apart;
// adding 3000 reaches 2^64 and saturates.
const ScoreCase kScores[] = {
    {"FractionDropped", 0, 12.7, 12},
    {"FractionDroppedAgain", 12, 12.7, 24},
    {"BelowOneScoresNothing", 0, 0.99, 0},
    {"Whole", 7, 50.0, 57},
    {"LargeButExact", kTwoTo63, 4096.0, kTwoTo63 + 4096},
    // Our choice: a sum that reaches 2^64 stops at the largest score.
    {"SumReachingTwoTo64Saturates", kMaxScore - 2047, 3000.0, kMaxScore},
    {"AtTheTopStaysThere", kMaxScore, 50.0, kMaxScore},
    {"HugeSpeedSaturates", 5, 1e150, kMaxScore},
};

class Scoring : public RuleWorld, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(Scoring, AddsTheSpeedInDoublePrecisionAndTruncates) {
    const ScoreCase& c = GetParam();
    auto disc = std::make_shared<PlayerObject>(10.0, 4.0, cpvzero);
    auto hammer = std::make_shared<HammerObject>(20.0, 7.0, 7.0, cpv(0.0, -12.0));
    GameSysProbe::objects(m_world) = {disc, hammer};
    ButterEnemyObject enemy(disc, 2.0, 8.0, cpv(6.0, 0.0));
    // Health of 1e308 outlives every blow in the table, even the 1e149 from speed 1e150, so every
    // case reaches scoring.
    GameObjectProbe::maxHealth(enemy) = 1e308;
    GameObjectProbe::health(enemy) = 1e308;
    GameSysProbe::score(m_world) = c.before;

    // The hammer is the first party, so it scores without the disc's flash; a circle against a box
    // keeps handler order.
    const RigReport report = ContactRig::touch(
        m_world, Side{hammer.get(), CollisionType::Player, Form::Circle, cpv(c.speed, 0.0)},
        Side{&enemy, CollisionType::Enemy, Form::Box, cpvzero});

    ASSERT_EQ(report.calls, 1);
    ASSERT_TRUE(enemy.isAlive());
    EXPECT_EQ(GameSysProbe::score(m_world), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Scoring, ::testing::ValuesIn(kScores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuleWorld, NonFiniteSpeedLeavesTheScoreAlone) {
    // Our choice. Only a blow from the dead leaves the enemy alive to score
    // such a speed; the squares of these components overflow to infinity.
    const cpVect fast = cpv(1e160, -1e160);
    auto disc = std::make_shared<PlayerObject>(10.0, 4.0, cpvzero);
    auto hammer = std::make_shared<HammerObject>(20.0, 7.0, 7.0, cpv(0.0, -12.0));
    GameSysProbe::objects(m_world) = {disc, hammer};
    ButterEnemyObject enemy(disc, 2.0, 8.0, cpv(6.0, 0.0));
    ButterEnemyObject deadEnemy(disc, 2.0, 8.0, cpv(-6.0, 0.0));
    // A dead disc's blow leaves the enemy alive, so the contact still reaches scoring with a speed
    // that is not finite.
    GameObjectProbe::alive(*disc) = false;
    GameObjectProbe::alive(deadEnemy) = false;
    GameSysProbe::score(m_world) = 1234;

    RigReport report =
        ContactRig::touch(m_world, Side{disc.get(), CollisionType::Player, Form::Circle, fast},
                          Side{&enemy, CollisionType::Enemy, Form::Box, cpvzero});
    ASSERT_EQ(report.calls, 1);
    EXPECT_TRUE(report.answer);
    EXPECT_TRUE(enemy.isAlive());
    // The score stays the same, yet the flash is set: the enemy was alive, so the dead disc's
    // contact still counts for the flash.
    EXPECT_EQ(GameSysProbe::score(m_world), 1234u);
    EXPECT_DOUBLE_EQ(GameSysProbe::flashTime(m_world), 10.05);

    // The same speed again, now from a dead enemy, in an enemy-to-enemy contact.
    report = ContactRig::touch(m_world, Side{&deadEnemy, CollisionType::Enemy, Form::Circle, fast},
                               Side{&enemy, CollisionType::Enemy, Form::Box, cpvzero});
    ASSERT_EQ(report.calls, 1);
    EXPECT_TRUE(report.answer);
    EXPECT_TRUE(enemy.isAlive());
    EXPECT_EQ(GameSysProbe::score(m_world), 1234u);
}

} // namespace
