// The fixed step: the difficulty level, spawning from the world's engine,
// mouse steering, the camera, removal of dead enemies and the end of a game.

#include "GameSys.h"
#include "NullDisplay.h"
#include "PhysicsSpy.h"
#include "Probes.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

const Cairo::Matrix kDefaultView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);
constexpr double kDt = 1.0 / 120.0;

// A world from start to stop.
struct StartedGame {
    StartedGame(std::int32_t width, std::int32_t height, const Cairo::Matrix& view)
        : world(width, height, view) {
        world.start();
    }
    ~StartedGame() { world.stop(); }
    StartedGame(const StartedGame&) = delete;
    StartedGame& operator=(const StartedGame&) = delete;

    GameSys world;
};

class WorldStep : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<GameObject>>& objects() { return GameSysProbe::objects(world()); }
    GameObject& disc() { return *objects().at(0); }
    std::mt19937_64& engine() { return GameSysProbe::random(world()); }
    GameState state() { return GameSysProbe::state(world()); }
    GameSys& world() { return game.world; }

    // Play without the title enemies: nothing in the array after the hammer.
    void playWithoutEnemies() {
        GameSysProbe::state(world()) = GameState::Playing;
        objects().resize(2);
    }

    // An enemy put into the world the way the world makes its own.
    std::shared_ptr<ButterEnemyObject> addEnemy(cpVect position) {
        auto enemy = std::make_shared<ButterEnemyObject>(objects().at(0), 2.0, 8.0, position);
        enemy->addToSpace(GameSysProbe::space(world()));
        cpSpaceAddBody(GameSysProbe::space(world()), enemy->body());
        objects().push_back(enemy);
        return enemy;
    }

    StartedGame game{1280, 800, kDefaultView};
};

// --- Difficulty -----------------------------------------------------------

struct LevelCase {
    std::uint64_t score;
    std::uint64_t level;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "score " << c.score << " level " << c.level;
}

class DifficultyLevel : public WorldStep, public ::testing::WithParamInterface<LevelCase> {};

// The level is the cap on enemies: with one fewer than the level in the
// array the step draws from the engine, with as many it draws nothing.
TEST_P(DifficultyLevel, CapsTheEnemiesThatMaySpawn) {
    const LevelCase& c = GetParam();
    playWithoutEnemies();
    const auto spread = [](std::uint64_t k) {
        return cpv(-90.0 + 18.0 * static_cast<double>(k % 10),
                   -80.0 + 16.0 * static_cast<double>(k / 10));
    };
    for (std::uint64_t k = 0; k + 1 < c.level; ++k) {
        addEnemy(spread(k));
    }
    GameSysProbe::score(world()) = c.score;
    std::mt19937_64 before = engine();
    world().step(0.0, kDt);
    EXPECT_FALSE(engine() == before) << "one below the cap draws";

    while (objects().size() - 2 < c.level) {
        addEnemy(spread(objects().size() - 2));
    }
    objects().resize(2 + c.level);
    GameSysProbe::score(world()) = c.score;
    ASSERT_EQ(state(), GameState::Playing);
    before = engine();
    world().step(kDt, kDt);
    EXPECT_TRUE(engine() == before) << "a full cap draws nothing";
    EXPECT_EQ(objects().size(), 2 + c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, DifficultyLevel,
    ::testing::Values(LevelCase{0, 1}, LevelCase{9, 1}, LevelCase{10, 1}, LevelCase{20, 2},
                      LevelCase{99, 9}, LevelCase{100, 1}, LevelCase{1000, 1}, LevelCase{1099, 10},
                      LevelCase{1100, 1}, LevelCase{1234, 4}, LevelCase{2000, 2},
                      LevelCase{9999, 18}, LevelCase{15000, 15}, LevelCase{91080, 99},
                      LevelCase{91090, 100}, LevelCase{95000, 95}, LevelCase{99999, 100},
                      LevelCase{100000, 100}, LevelCase{123456789, 100},
                      LevelCase{std::numeric_limits<std::uint64_t>::max(), 100}),
    [](const ::testing::TestParamInfo<LevelCase>& info) {
        return "score" + std::to_string(info.param.score);
    });

// --- Spawning ---------------------------------------------------------------

double variate(std::uint64_t r) {
    return (static_cast<double>(r) + 0.0) * 0x1p-64;
}

// The spawn stage as the rules put it, drawing from an engine of its own.
struct SpawnOracle {
    std::mt19937_64 engine{5489};
    int rejected = 0;

    std::optional<cpVect> step(std::uint64_t level, std::size_t enemies, cpVect disc) {
        if (enemies >= level) {
            return std::nullopt;
        }
        const double u = variate(engine());
        if (!((static_cast<double>(level) * 0.1) * kDt > u)) {
            return std::nullopt;
        }
        for (;;) {
            const double y = variate(engine()) * 180.0 - 90.0;
            const double x = variate(engine()) * 210.0 - 105.0;
            if (!((x - disc.x) * (x - disc.x) + (y - disc.y) * (y - disc.y) < 289.0)) {
                return cpv(x, y);
            }
            ++rejected;
        }
    }
};

// A new enemy chases the disc, whose position the step read before it moved
// anything: it was updated in the step that made it.
void expectFreshEnemy(GameObject& object, const std::shared_ptr<GameObject>& disc, cpVect at,
                      cpVect discAt) {
    auto* enemy = dynamic_cast<ButterEnemyObject*>(&object);
    ASSERT_NE(enemy, nullptr);
    const cpVect p = cpBodyGetPosition(enemy->body());
    EXPECT_EQ(p.x, at.x);
    EXPECT_EQ(p.y, at.y);
    EXPECT_EQ(GameObjectProbe::target(*enemy), disc);
    EXPECT_EQ(cpBodyGetMass(enemy->body()), 2.0);
    EXPECT_EQ(cpBodyGetMoment(enemy->body()), cpMomentForBox(2.0, 8.0, 8.0));
    EXPECT_TRUE(enemy->isAlive());
    cpSpace* space = cpBodyGetSpace(enemy->body());
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(cpSpaceContainsShape(space, GameObjectProbe::shape(*enemy)));
    EXPECT_TRUE(cpSpaceContainsConstraint(space, GameObjectProbe::spring(*enemy)));
    const cpVect force = cpBodyGetForce(enemy->body());
    EXPECT_DOUBLE_EQ(force.x, 1.5 * (discAt.x - at.x));
    EXPECT_DOUBLE_EQ(force.y, 1.5 * (discAt.y - at.y));
}

// Space is released before the first step: the title enemies die at time 0
// and fill the cap of level 1 until they go at the step that starts at 1 s;
// from then on every step draws, and the enemies appear where an engine of
// our own, seeded 5489, says. Each new enemy is taken away again after its
// step so that the next can come.
TEST_F(WorldStep, FirstSpawnsOfANewGameFollowTheEngineSeeded5489) {
    NullDisplay display;
    world().keyReleased(display, PixelToaster::Key::Space);
    ASSERT_EQ(state(), GameState::Playing);

    SpawnOracle oracle;
    int spawns = 0;
    int firstSpawnStep = -1;
    for (int k = 0; spawns < 3; ++k) {
        ASSERT_LT(k, 100000);
        ASSERT_LT(GameSysProbe::score(world()), 10u) << "still level 1";
        ASSERT_EQ(state(), GameState::Playing);
        const std::size_t enemies = objects().size() - 2;
        const cpVect p = cpBodyGetPosition(disc().body());
        const std::optional<cpVect> expected = oracle.step(1, enemies, p);

        world().step(k / 120.0, kDt);
        ASSERT_TRUE(engine() == oracle.engine) << "draws differ at step " << k;
        if (k < 120) {
            ASSERT_EQ(objects().size(), 12u) << "step " << k;
        }
        if (expected) {
            SCOPED_TRACE(::testing::Message() << "spawn at step " << k);
            ASSERT_EQ(objects().size(), 3u);
            expectFreshEnemy(*objects()[2], objects()[0], *expected, p);
            objects().resize(2);
            if (firstSpawnStep < 0) {
                firstSpawnStep = k;
            }
            ++spawns;
        } else if (k >= 120) {
            ASSERT_EQ(objects().size(), 2u) << "step " << k;
        }
    }
    EXPECT_GT(firstSpawnStep, 120);
}

// At level 95 spawns come every dozen steps or so; enough of them that some
// candidate points fall inside the clearance and are drawn again.
TEST_F(WorldStep, SpawnsAtLevel95FollowAnEngineOfOurOwn) {
    playWithoutEnemies();
    SpawnOracle oracle;
    int spawns = 0;
    for (int k = 0; spawns < 300; ++k) {
        ASSERT_LT(k, 100000);
        GameSysProbe::score(world()) = 95000;
        const cpVect p = cpBodyGetPosition(disc().body());
        const std::optional<cpVect> expected = oracle.step(95, 0, p);
        world().step(k * kDt, kDt);
        ASSERT_TRUE(engine() == oracle.engine) << "draws differ at step " << k;
        ASSERT_EQ(state(), GameState::Playing);
        if (expected) {
            SCOPED_TRACE(::testing::Message() << "spawn at step " << k);
            ASSERT_EQ(objects().size(), 3u);
            expectFreshEnemy(*objects()[2], objects()[0], *expected, p);
            objects().resize(2);
            ++spawns;
        } else {
            ASSERT_EQ(objects().size(), 2u) << "step " << k;
        }
    }
    EXPECT_GT(oracle.rejected, 0) << "no candidate fell inside the clearance";
}

struct ClearanceCase {
    const char* name;
    bool justInside;
};

void PrintTo(const ClearanceCase& c, std::ostream* os) {
    *os << c.name;
}

class SpawnClearance : public WorldStep, public ::testing::WithParamInterface<ClearanceCase> {};

// The disc is put where the next candidate point lies exactly 17 units from
// it (taken), or a hair closer (drawn again).
TEST_P(SpawnClearance, SeventeenUnitsIsFarEnough) {
    playWithoutEnemies();
    GameSysProbe::score(world()) = 99999; // level 100
    const double chance = (100.0 * 0.1) * kDt;
    const auto squared = [](cpVect a, cpVect b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };

    // The first draw that lets an enemy spawn whose point can be put at
    // exactly 17 units along one of the (17, 0), (0, 17), (8, 15), (15, 8)
    // directions, towards the arena's centre.
    int skip = 0;
    cpVect point = cpvzero;
    cpVect discAt = cpvzero;
    for (bool found = false; !found; ++skip) {
        ASSERT_LT(skip, 100000);
        std::mt19937_64 copy = engine();
        copy.discard(static_cast<unsigned long long>(skip));
        if (!(chance > variate(copy()))) {
            continue;
        }
        point.y = variate(copy()) * 180.0 - 90.0;
        point.x = variate(copy()) * 210.0 - 105.0;
        const double sx = point.x > 0 ? 1.0 : -1.0;
        const double sy = point.y > 0 ? 1.0 : -1.0;
        for (const cpVect d : {cpv(17, 0), cpv(0, 17), cpv(8, 15), cpv(15, 8)}) {
            discAt = cpv(point.x - sx * d.x, point.y - sy * d.y);
            if (squared(point, discAt) == 289.0) {
                found = true;
                break;
            }
        }
        if (found) {
            break;
        }
    }
    if (GetParam().justInside) {
        discAt.x = std::nextafter(discAt.x, point.x);
        ASSERT_LT(squared(point, discAt), 289.0);
    }

    engine().discard(static_cast<unsigned long long>(skip));
    cpBodySetPosition(disc().body(), discAt);
    std::mt19937_64 expectedEngine = engine();
    expectedEngine.discard(3);
    cpVect expected = point;
    if (GetParam().justInside) {
        do {
            expected.y = variate(expectedEngine()) * 180.0 - 90.0;
            expected.x = variate(expectedEngine()) * 210.0 - 105.0;
        } while (squared(expected, discAt) < 289.0);
    }

    world().step(0.0, kDt);
    ASSERT_EQ(objects().size(), 3u);
    expectFreshEnemy(*objects()[2], objects()[0], expected, discAt);
    EXPECT_TRUE(engine() == expectedEngine);
}

INSTANTIATE_TEST_SUITE_P(Distances, SpawnClearance,
                         ::testing::Values(ClearanceCase{"exactly17", false},
                                           ClearanceCase{"justInside", true}),
                         [](const ::testing::TestParamInfo<ClearanceCase>& info) {
                             return std::string(info.param.name);
                         });

// The title enemies die when space is released, after 51 title steps here;
// until they have gone nothing is drawn from the engine, and they go at
// the first step that starts at or after their death time.
TEST_F(WorldStep, DyingTitleEnemiesFillTheCapUntilTheyGo) {
    const std::mt19937_64 fresh = engine();
    int k = 0;
    for (; k <= 50; ++k) {
        world().step(k / 120.0, kDt);
    }
    EXPECT_TRUE(engine() == fresh) << "the title screen draws nothing";
    NullDisplay display;
    world().keyReleased(display, PixelToaster::Key::Space);
    const double deathTime = 50 / 120.0 + 1.0;
    for (std::size_t i = 2; i < objects().size(); ++i) {
        EXPECT_FALSE(objects()[i]->isAlive());
        EXPECT_EQ(GameObjectProbe::deathTime(*objects()[i]), deathTime);
    }

    for (;; ++k) {
        ASSERT_LT(k, 1000);
        const double t = k / 120.0;
        world().step(t, kDt);
        ASSERT_TRUE(engine() == fresh) << "step " << k;
        ASSERT_EQ(GameSysProbe::score(world()), 0u);
        if (t >= deathTime) {
            EXPECT_EQ(objects().size(), 2u) << "step " << k;
            break;
        }
        ASSERT_EQ(objects().size(), 12u) << "step " << k;
    }
    world().step((k + 1) / 120.0, kDt);
    EXPECT_FALSE(engine() == fresh) << "the cap is free again";
}

// --- Mouse steering -------------------------------------------------------

struct SteeringCase {
    const char* name;
    float mouseX;
    float mouseY;
    cpVect camera;
    cpVect mouseBodyAt;
    cpVect expected;
};

void PrintTo(const SteeringCase& c, std::ostream* os) {
    *os << c.name;
}

class MouseSteering : public WorldStep, public ::testing::WithParamInterface<SteeringCase> {};

// The mouse body moves 99 % of the way to the target, the pointer mapped to
// world units plus the camera; its velocity is that displacement times dt.
TEST_P(MouseSteering, MovesMostOfTheWayToTheTarget) {
    const SteeringCase& c = GetParam();
    NullDisplay display;
    PixelToaster::MouseState mouse{};
    mouse.x = c.mouseX;
    mouse.y = c.mouseY;
    world().mouseMoved(display, mouse);
    GameSysProbe::camera(world()) = c.camera;
    cpBody* body = GameSysProbe::mouseBody(world());
    cpBodySetPosition(body, c.mouseBodyAt);

    world().step(0.0, kDt);
    const cpVect p = cpBodyGetPosition(body);
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
    const cpVect v = cpBodyGetVelocity(body);
    EXPECT_DOUBLE_EQ(v.x, (c.expected.x - c.mouseBodyAt.x) * kDt);
    EXPECT_DOUBLE_EQ(v.y, (c.expected.y - c.mouseBodyAt.y) * kDt);
    EXPECT_TRUE(cpveql(GameSysProbe::camera(world()), c.camera))
        << "the disc stays near the centre";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MouseSteering,
    ::testing::Values(
        // (1440, 400) is the world point (100, 0).
        SteeringCase{"to100", 1440.0f, 400.0f, cpvzero, cpvzero, cpv(99, 0)},
        SteeringCase{"upward", 640.0f, 300.0f, cpvzero, cpvzero, cpv(0, 12.375)},
        SteeringCase{"withCamera", 640.0f, 400.0f, cpv(5, -3), cpvzero, cpv(4.95, -2.97)},
        // 1 - 0.99 in double precision, not 0.01, weighs the old position.
        SteeringCase{"oldPositionWeighs", 640.0f, 400.0f, cpvzero, cpv(10, -20),
                     cpv(0.010000000000000009 * 10, 0.010000000000000009 * -20)},
        // The pointer keeps its fractions: (7.53125, 8.3125) in world units.
        SteeringCase{"fractionalPixels", 700.25f, 333.5f, cpvzero, cpvzero,
                     cpv(0.99 * 7.53125, 0.99 * 8.3125)},
        SteeringCase{"fractionalNearTheCorner", 0.75f, 799.5f, cpvzero, cpvzero,
                     cpv(0.99 * -79.90625, 0.99 * -49.9375)}),
    [](const ::testing::TestParamInfo<SteeringCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(WorldStep, MouseTargetExample) {
    NullDisplay display;
    PixelToaster::MouseState mouse{};
    mouse.x = 1440.0f;
    mouse.y = 400.0f;
    world().mouseMoved(display, mouse);
    cpBody* body = GameSysProbe::mouseBody(world());

    world().step(0.0, kDt);
    EXPECT_EQ(cpBodyGetPosition(body).x, 99.0);
    EXPECT_EQ(cpBodyGetPosition(body).y, 0.0);
    EXPECT_NEAR(cpBodyGetVelocity(body).x, 0.825, 1e-15);
    EXPECT_EQ(cpBodyGetVelocity(body).y, 0.0);

    // The distance left shrinks to a hundredth in every step.
    double left = 1.0;
    for (int k = 1; k < 4; ++k) {
        world().step(k * kDt, kDt);
        left /= 100.0;
        EXPECT_NEAR(100.0 - cpBodyGetPosition(body).x, left, left * 1e-6) << "step " << k;
    }
}

// --- Camera ---------------------------------------------------------------

struct CameraCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    Cairo::Matrix view;
    cpVect disc;
    cpVect camera;
    cpVect expected;
};

void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << c.name;
}

class Camera : public ::testing::TestWithParam<CameraCase> {};

// The disc is put in place and one step runs: the camera reads the disc's
// position before the space moves it.
TEST_P(Camera, FollowsTheDiscPastTheDeadZone) {
    const CameraCase& c = GetParam();
    StartedGame game(c.width, c.height, c.view);
    GameSysProbe::camera(game.world) = c.camera;
    cpBodySetPosition(GameSysProbe::objects(game.world).at(0)->body(), c.disc);
    game.world.step(0.0, kDt);
    const cpVect camera = GameSysProbe::camera(game.world);
    EXPECT_NEAR(camera.x, c.expected.x, 1e-12);
    EXPECT_NEAR(camera.y, c.expected.y, 1e-12);
    EXPECT_DOUBLE_EQ(camera.x, c.expected.x);
    EXPECT_DOUBLE_EQ(camera.y, c.expected.y);
}

const Cairo::Matrix kView1280x801(8.01, 0, 0, -8.01, 639.5, 400.5);

INSTANTIATE_TEST_SUITE_P(
    Discs, Camera,
    ::testing::Values(
        CameraCase{"right30", 1280, 800, kDefaultView, cpv(30, 0), cpvzero, cpvzero},
        CameraCase{"right40", 1280, 800, kDefaultView, cpv(40, 0), cpvzero, cpvzero},
        CameraCase{"right41", 1280, 800, kDefaultView, cpv(41, 0), cpvzero, cpv(0.00625, 0)},
        CameraCase{"right50", 1280, 800, kDefaultView, cpv(50, 0), cpvzero, cpv(0.625, 0)},
        CameraCase{"left50", 1280, 800, kDefaultView, cpv(-50, 0), cpvzero, cpv(-0.625, 0)},
        CameraCase{"right80", 1280, 800, kDefaultView, cpv(80, 0), cpvzero, cpvzero},
        CameraCase{"right90", 1280, 800, kDefaultView, cpv(90, 0), cpvzero, cpv(0.625, 0)},
        CameraCase{"below25", 1280, 800, kDefaultView, cpv(0, -24.875), cpvzero, cpvzero},
        CameraCase{"below43", 1280, 800, kDefaultView, cpv(0, -43.75), cpvzero,
                   cpv(0, -2.197265625)},
        CameraCase{"above43", 1280, 800, kDefaultView, cpv(0, 43.75), cpvzero, cpv(0, 2.197265625)},
        CameraCase{"diagonal", 1280, 800, kDefaultView, cpv(50, -43.75), cpvzero,
                   cpv(0.625, -2.197265625)},
        // Measured from where the camera already is.
        CameraCase{"fromCamera", 1280, 800, kDefaultView, cpv(60, 0), cpv(10, 0), cpv(10.625, 0)},
        CameraCase{"insideFromCamera", 1280, 800, kDefaultView, cpv(50, 0), cpv(30, 0), cpv(30, 0)},
        // Halves and quarters in whole pixels: 1281 wide is 640 and 320.
        CameraCase{"w1281right50", 1281, 800, kDefaultView, cpv(50, 0), cpvzero, cpv(0.625, 0)},
        CameraCase{"w1280h801below43", 1280, 801, kView1280x801, cpv(0, -43.75), cpvzero,
                   cpv(0, -2.2192656442876877)}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

// --- Removal --------------------------------------------------------------

struct RemovalCase {
    const char* name;
    bool alive;
    double deathTime;
    double stepStart;
    bool removed;
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class Removal : public WorldStep, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(Removal, DeadEnemiesGoOnceTheirTimeIsUp) {
    const RemovalCase& c = GetParam();
    GameObject& enemy = *objects().at(5);
    GameObjectProbe::alive(enemy) = c.alive;
    GameObjectProbe::deathTime(enemy) = c.deathTime;
    const std::weak_ptr<GameObject> watched = objects()[5];

    world().step(c.stepStart, kDt);
    bool present = false;
    for (const auto& object : objects()) {
        present = present || object == watched.lock();
    }
    EXPECT_EQ(!present, c.removed);
    EXPECT_EQ(watched.expired(), c.removed);
    EXPECT_EQ(objects().size(), c.removed ? 11u : 12u);
}

INSTANTIATE_TEST_SUITE_P(
    Enemies, Removal,
    ::testing::Values(
        RemovalCase{"justBeforeDeathTime", false, 2.0, std::nextafter(2.0, 0.0), false},
        RemovalCase{"atDeathTime", false, 2.0, 2.0, true},
        RemovalCase{"afterDeathTime", false, 2.0, 3.5, true},
        RemovalCase{"aliveWithAPastDeathTime", true, 0.0, 2.0, false},
        RemovalCase{"deadForever", false, std::numeric_limits<double>::infinity(), 1e300, false},
        RemovalCase{"deathTimeNotANumber", false, std::numeric_limits<double>::quiet_NaN(), 2.0,
                    false}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// The survivors keep their order, the disc and the hammer stay even when
// dead, and the dropped enemies are destroyed in array order once the space
// step is over.
TEST_F(WorldStep, RemovalIsStableAndAfterTheSpaceStep) {
    for (std::size_t i : {0, 1, 2, 4, 7, 11}) {
        GameObjectProbe::alive(*objects()[i]) = false;
        GameObjectProbe::deathTime(*objects()[i]) = 1.0;
    }
    std::vector<GameObject*> survivors;
    for (std::size_t i : {0, 1, 3, 5, 6, 8, 9, 10}) {
        survivors.push_back(objects()[i].get());
    }
    std::map<const void*, std::string> names{{GameSysProbe::space(world()), "space"}};
    for (std::size_t i = 0; i < objects().size(); ++i) {
        names[objects()[i]->body()] = "body" + std::to_string(i);
    }

    std::vector<std::string> calls;
    {
        physics_spy::Recording recording;
        world().step(1.0, kDt);
        calls = recording.described(names);
    }
    std::vector<GameObject*> left;
    for (const auto& object : objects()) {
        left.push_back(object.get());
    }
    EXPECT_EQ(left, survivors);
    EXPECT_EQ(state(), GameState::Title) << "a dead disc ends no game on the title screen";

    std::vector<std::string> order;
    for (const std::string& call : calls) {
        if (call == "stepSpace space" || call.rfind("freeBody ", 0) == 0) {
            order.push_back(call);
        }
    }
    const std::vector<std::string> expected{"stepSpace space", "freeBody body2", "freeBody body4",
                                            "freeBody body7", "freeBody body11"};
    EXPECT_EQ(order, expected);
}

// --- End of the game ------------------------------------------------------

// In play, a living enemy strikes the disc, which has almost no health left,
// at step time 0.5. Beside it a living enemy far off and one that a blow
// killed at 0.25.
TEST_F(WorldStep, TheStepInWhichTheDiscDiesEndsTheGame) {
    playWithoutEnemies();
    GameObjectProbe::health(disc()) = 0.01;
    auto striker = addEnemy(cpv(0, 7));
    cpBodySetVelocity(striker->body(), cpv(0, -50));
    auto chaser = addEnemy(cpv(50, 50));
    auto fading = addEnemy(cpv(-50, 50));
    fading->hit(nullptr, cpv(680, 0), 0.25);
    ASSERT_FALSE(fading->isAlive());
    ASSERT_EQ(GameObjectProbe::deathTime(*fading), 1.25);
    ASSERT_TRUE(cpveql(cpBodyGetForce(fading->body()), cpv(0, -400)));
    const std::mt19937_64 fresh = engine();

    world().step(0.5, kDt);
    // Three enemies of the cap of level 1: nothing was drawn.
    EXPECT_TRUE(engine() == fresh);
    EXPECT_FALSE(disc().isAlive());
    EXPECT_EQ(GameSysProbe::score(world()), 50u) << "the blow from a living enemy scores";
    ASSERT_EQ(state(), GameState::GameOver);

    struct Expected {
        const char* name;
        std::weak_ptr<ButterEnemyObject> enemy;
        cpVect force;
    };
    // The chase force of the step's update, then the fall force on top; the
    // enemy already falling carries its own fall force twice over.
    const Expected expected[3] = {
        {"striker", striker, cpv(0, -10.5 - 400)},
        {"chaser", chaser, cpv(-75, -75 - 400)},
        {"fading", fading, cpv(0, -800)},
    };
    EXPECT_EQ(cpBodyGetForce(fading->body()).y / cpBodyGetMass(fading->body()), -400.0);
    striker.reset();
    chaser.reset();
    fading.reset();
    const auto expectFalling = [&expected] {
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.name);
            const auto enemy = e.enemy.lock();
            ASSERT_NE(enemy, nullptr);
            EXPECT_FALSE(enemy->isAlive());
            EXPECT_EQ(GameObjectProbe::deathTime(*enemy), 1.5);
            const cpVect force = cpBodyGetForce(enemy->body());
            EXPECT_TRUE(cpveql(force, e.force)) << force.x << ", " << force.y;
        }
    };
    expectFalling();

    // Once over, always over: no second end, no spawns, the enemies fall
    // unchanged and go at the first step that starts at 1.5.
    for (int k = 1;; ++k) {
        ASSERT_LE(k, 120);
        const double t = 0.5 + k / 120.0;
        world().step(t, kDt);
        ASSERT_EQ(state(), GameState::GameOver);
        ASSERT_TRUE(engine() == fresh) << "step " << k;
        if (t >= 1.5) {
            EXPECT_EQ(objects().size(), 2u);
            for (const Expected& e : expected) {
                EXPECT_TRUE(e.enemy.expired()) << e.name;
            }
            EXPECT_EQ(k, 120);
            break;
        }
        ASSERT_EQ(objects().size(), 5u) << "step " << k;
        SCOPED_TRACE(::testing::Message() << "step " << k);
        expectFalling();
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_FALSE(disc().isAlive());
    EXPECT_NE(dynamic_cast<HammerObject*>(objects()[1].get()), nullptr);
}

// Only a dead disc ends the game, however little health it has left.
class WeakDisc : public WorldStep, public ::testing::WithParamInterface<double> {};

TEST_P(WeakDisc, PlaysOnWhileAlive) {
    playWithoutEnemies();
    GameObjectProbe::health(disc()) = GetParam();
    for (int k = 0; k < 12; ++k) {
        world().step(k * kDt, kDt);
        ASSERT_EQ(state(), GameState::Playing) << "step " << k;
    }
    EXPECT_TRUE(disc().isAlive());
    EXPECT_EQ(disc().health(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Healths, WeakDisc, ::testing::Values(0.5, 1e-9, 0.999));

} // namespace
