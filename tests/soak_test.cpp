// A long game at the highest level, headless: a mouse path that sweeps the
// window, enemies spawning to the cap, dying and being removed, and the world
// checked for wholeness as it goes. The long run is labelled soak; the short
// one also runs under AddressSanitizer with leak detection.

#include "ButterEnemyObject.h"
#include "GameSys.h"
#include "HammerObject.h"
#include "NullDisplay.h"
#include "PlayerObject.h"
#include "Probes.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 1280;
constexpr std::int32_t kHeight = 800;
const Cairo::Matrix kView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);
constexpr double kDt = 1.0 / 120.0;
constexpr int kStepsPerSecond = 120;
constexpr int kStepsPerMinute = 60 * kStepsPerSecond;
// Every score from here up is level 100, and the score only grows.
constexpr std::uint64_t kHighestLevelScore = 100000;
constexpr std::size_t kEnemyCap = 100;
// The full check of the world, every simulated half second.
constexpr int kCheckEvery = 60;
// Periods of the mouse path, seconds: far apart and not multiples, so that
// the pointer crosses every part of the window again and again.
constexpr double kSweepPeriodX = 13.0;
constexpr double kSweepPeriodY = 7.7;
constexpr double kTwoPi = 6.283185307179586;

template <typename T> void insertInto(T* item, void* set) {
    static_cast<std::set<T*>*>(set)->insert(item);
}

struct SpaceSets {
    std::set<cpBody*> bodies;
    std::set<cpShape*> shapes;
    std::set<cpConstraint*> constraints;
};

SpaceSets inSpace(cpSpace* space) {
    SpaceSets sets;
    cpSpaceEachBody(space, insertInto<cpBody>, &sets.bodies);
    cpSpaceEachShape(space, insertInto<cpShape>, &sets.shapes);
    cpSpaceEachConstraint(space, insertInto<cpConstraint>, &sets.constraints);
    return sets;
}

bool finite(cpVect v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// What the array says the space must hold: each object's body and shape,
// each enemy's spring, the link and the mouse joint, the four walls. The
// mouse body stays out of the space.
SpaceSets fromArray(GameSys& world) {
    SpaceSets sets;
    auto& objects = GameSysProbe::objects(world);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        GameObject& object = *objects[i];
        sets.bodies.insert(object.body());
        if (i == 0) {
            sets.shapes.insert(GameObjectProbe::shape(static_cast<PlayerObject&>(object)));
        } else if (i == 1) {
            sets.shapes.insert(GameObjectProbe::shape(static_cast<HammerObject&>(object)));
        } else {
            auto& enemy = static_cast<ButterEnemyObject&>(object);
            sets.shapes.insert(GameObjectProbe::shape(enemy));
            sets.constraints.insert(GameObjectProbe::spring(enemy));
        }
    }
    for (cpShape* wall : GameSysProbe::walls(world)) {
        sets.shapes.insert(wall);
    }
    sets.constraints.insert(GameSysProbe::link(world));
    sets.constraints.insert(GameSysProbe::mouseJoint(world));
    return sets;
}

// The world is whole: disc and hammer first, enemies after them and no more
// than the level allows, every body somewhere, and the space holding exactly
// what the array holds. Returns a failure message, empty when whole.
std::string wholeness(GameSys& world) {
    auto& objects = GameSysProbe::objects(world);
    if (objects.size() < 2 || dynamic_cast<PlayerObject*>(objects[0].get()) == nullptr ||
        dynamic_cast<HammerObject*>(objects[1].get()) == nullptr) {
        return "entries 0 and 1 are not the disc and the hammer";
    }
    // The count is tested before a spawn, so it reaches the level at most.
    if (objects.size() - 2 > kEnemyCap) {
        return std::to_string(objects.size() - 2) + " enemies, above the cap";
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i >= 2 && dynamic_cast<ButterEnemyObject*>(objects[i].get()) == nullptr) {
            return "entry " + std::to_string(i) + " is not an enemy";
        }
        const cpBody* body = objects[i]->body();
        if (!finite(cpBodyGetPosition(body)) || !finite(cpBodyGetVelocity(body)) ||
            !std::isfinite(cpBodyGetAngle(body))) {
            return "entry " + std::to_string(i) + " is not at a finite place";
        }
    }
    if (!finite(cpBodyGetPosition(GameSysProbe::mouseBody(world))) ||
        !finite(GameSysProbe::camera(world))) {
        return "mouse body or camera is not at a finite place";
    }
    const SpaceSets held = inSpace(GameSysProbe::space(world));
    const SpaceSets owned = fromArray(world);
    if (held.bodies != owned.bodies) {
        return "space holds " + std::to_string(held.bodies.size()) + " bodies, the array " +
               std::to_string(owned.bodies.size());
    }
    if (held.shapes != owned.shapes) {
        return "space holds " + std::to_string(held.shapes.size()) + " shapes, expected " +
               std::to_string(owned.shapes.size());
    }
    if (held.constraints != owned.constraints) {
        return "space holds " + std::to_string(held.constraints.size()) +
               " constraints, expected " + std::to_string(owned.constraints.size());
    }
    return "";
}

// Counts the enemies that come and go. Entries are appended and removal
// keeps order, so a pointer not seen before is a spawn; a lapsed watch is a
// removal (the world held the only owner).
class Census {
public:
    void observe(const std::vector<std::shared_ptr<GameObject>>& objects) {
        const auto lapsed = std::partition(m_watched.begin(), m_watched.end(),
                                           [](const Watch& w) { return !w.owner.expired(); });
        for (auto it = lapsed; it != m_watched.end(); ++it) {
            m_known.erase(it->address);
        }
        removed += static_cast<std::uint64_t>(m_watched.end() - lapsed);
        m_watched.erase(lapsed, m_watched.end());
        for (std::size_t i = 2; i < objects.size(); ++i) {
            if (m_known.insert(objects[i].get()).second) {
                m_watched.push_back({objects[i], objects[i].get()});
                ++spawned;
            }
        }
        peak = std::max(peak, objects.size() - 2);
    }

    std::uint64_t spawned = 0;
    std::uint64_t removed = 0;
    std::size_t peak = 0;

private:
    struct Watch {
        std::weak_ptr<GameObject> owner;
        const GameObject* address;
    };
    std::vector<Watch> m_watched;
    std::set<const GameObject*> m_known;
};

// Where the pointer is at time t: a figure that sweeps the whole window.
PixelToaster::MouseState pointerAt(double t) {
    const double x = 0.5 * (kWidth - 1) * (1.0 + std::sin(kTwoPi * t / kSweepPeriodX));
    const double y = 0.5 * (kHeight - 1) * (1.0 + std::sin(kTwoPi * t / kSweepPeriodY));
    return {false, false, false, static_cast<float>(x), static_cast<float>(y)};
}

struct SoakCase {
    const char* name;
    int minutes;
};

void PrintTo(const SoakCase& c, std::ostream* os) {
    *os << c.name;
}

// A started world, stopped however the test ends.
class HighestLevel : public ::testing::TestWithParam<SoakCase> {
protected:
    HighestLevel() : world(kWidth, kHeight, kView) { world.start(); }
    ~HighestLevel() override { world.stop(); }

    GameSys world;
    NullDisplay display;
};

// One world for the whole run, started from the title with the space key.
// A game at level 100 ends within seconds and a new one needs a new world,
// in which the count would never reach the cap; so the disc's health is
// filled up through the probe before every step. Everything else runs as
// in play: blows still land on the disc and the enemies, score and flash.
// At the end the disc is left to die, and the game over empties the world.
TEST_P(HighestLevel, WorldStaysWholeWhileEnemiesComeAndGo) {
    const int steps = GetParam().minutes * kStepsPerMinute;
    world.keyReleased(display, kStartKey);
    ASSERT_EQ(GameSysProbe::state(world), GameState::Playing);
    GameSysProbe::score(world) = kHighestLevelScore;

    auto& objects = GameSysProbe::objects(world);
    GameObject& disc = *objects[0];
    Census census;
    cpBB reached = cpBBNewForCircle(cpBodyGetPosition(disc.body()), 0.0);
    double t = 0.0;
    for (int i = 0; i < steps; ++i) {
        GameObjectProbe::health(disc) = disc.maxHealth();
        world.mouseMoved(display, pointerAt(t));
        world.step(t, kDt);
        t += kDt;

        census.observe(objects);
        ASSERT_LE(objects.size() - 2, kEnemyCap) << "step " << i;
        reached = cpBBExpand(reached, cpBodyGetPosition(disc.body()));
        if (i % kCheckEvery == 0 || i + 1 == steps) {
            ASSERT_EQ(wholeness(world), "") << "step " << i << ", t = " << t;
            ASSERT_EQ(GameSysProbe::state(world), GameState::Playing) << "step " << i;
            ASSERT_GE(GameSysProbe::score(world), kHighestLevelScore);
        }
    }
    const double minutes = GetParam().minutes;
    std::printf("spawned %llu, removed %llu, peak %zu, disc reached x %.1f..%.1f y %.1f..%.1f\n",
                static_cast<unsigned long long>(census.spawned),
                static_cast<unsigned long long>(census.removed), census.peak, reached.l, reached.r,
                reached.b, reached.t);

    // The enemies came and went all along, and the cap was reached.
    EXPECT_EQ(census.peak, kEnemyCap);
    EXPECT_GT(census.removed, static_cast<std::uint64_t>(300 * minutes));
    EXPECT_EQ(census.spawned - census.removed, objects.size() - 2);
    // The path took the disc across the arena, near every wall.
    const cpBB arena = GameSysProbe::arena(world);
    EXPECT_LT(reached.l, arena.l + 20.0);
    EXPECT_GT(reached.r, arena.r - 20.0);
    EXPECT_LT(reached.b, arena.b + 20.0);
    EXPECT_GT(reached.t, arena.t - 20.0);

    // Left alone the disc dies, the game ends, and one second later every
    // enemy has fallen out of the world and the space.
    int endSteps = 0;
    while (GameSysProbe::state(world) == GameState::Playing) {
        ASSERT_LT(endSteps, kStepsPerMinute) << "the disc outlived a minute at level 100";
        world.mouseMoved(display, pointerAt(t));
        world.step(t, kDt);
        t += kDt;
        ++endSteps;
    }
    for (int i = 0; i <= kStepsPerSecond; ++i) {
        world.step(t, kDt);
        t += kDt;
    }
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(wholeness(world), "");
}

INSTANTIATE_TEST_SUITE_P(
    Soak, HighestLevel, ::testing::Values(SoakCase{"ThirtyMinutes", 30}, SoakCase{"TwoMinutes", 2}),
    [](const ::testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.name); });

} // namespace
