// A scripted headless game, played twice, must leave the same world bit for
// bit: the title screen, space released after one simulated second, a mouse
// that sweeps the arena, a few thousand fixed steps.

#include "GameSys.h"
#include "NullDisplay.h"
#include "Probes.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

const Cairo::Matrix kDefaultView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);
constexpr double kDt = 1.0 / 120.0;
constexpr int kSteps = 4000;
constexpr int kStartStep = 120;
constexpr double kTwoPi = 6.283185307179586;

// FNV-1a over the bits of everything the state is made of.
class Hash {
public:
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            m_value = (m_value ^ ((v >> (8 * i)) & 0xffu)) * 1099511628211ull;
        }
    }
    void add(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    void add(cpVect v) {
        add(v.x);
        add(v.y);
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 14695981039346656037ull;
};

class ScriptedGame {
public:
    ScriptedGame() : m_world(1280, 800, kDefaultView) { m_world.start(); }
    ~ScriptedGame() { m_world.stop(); }
    ScriptedGame(const ScriptedGame&) = delete;
    ScriptedGame& operator=(const ScriptedGame&) = delete;

    // Plays the script's next step; the world's state after it, hashed.
    std::uint64_t advance() {
        const int k = m_step++;
        if (k == kStartStep) {
            m_world.keyReleased(m_display, PixelToaster::Key::Space);
        }
        if (k % 3 == 0) {
            // A sweep through most of the window, faster than the disc keeps up.
            PixelToaster::MouseState mouse{};
            mouse.left = (k / 200) % 2 == 0;
            mouse.x = static_cast<float>(640.0 + 560.0 * std::sin(kTwoPi * k / 410.0));
            mouse.y = static_cast<float>(400.0 + 360.0 * std::sin(kTwoPi * k / 290.0 + 0.5));
            m_world.mouseMoved(m_display, mouse);
        }
        const std::size_t before = GameSysProbe::objects(m_world).size();
        m_world.step(k * kDt, kDt);
        if (k > kStartStep && GameSysProbe::objects(m_world).size() > before) {
            ++m_spawns;
        }
        return hash();
    }

    GameSys& world() { return m_world; }
    int spawns() const { return m_spawns; }

private:
    std::uint64_t hash() {
        Hash h;
        h.add(GameSysProbe::score(m_world));
        h.add(static_cast<std::uint64_t>(GameSysProbe::state(m_world)));
        h.add(GameSysProbe::time(m_world));
        h.add(GameSysProbe::flashTime(m_world));
        h.add(GameSysProbe::camera(m_world));
        cpBody* mouseBody = GameSysProbe::mouseBody(m_world);
        h.add(cpBodyGetPosition(mouseBody));
        h.add(cpBodyGetVelocity(mouseBody));
        // The engine's next output stands for its whole state.
        std::mt19937_64 engine = GameSysProbe::random(m_world);
        h.add(static_cast<std::uint64_t>(engine()));
        const auto& objects = GameSysProbe::objects(m_world);
        h.add(static_cast<std::uint64_t>(objects.size()));
        for (const auto& object : objects) {
            const cpBody* body = object->body();
            h.add(cpBodyGetPosition(body));
            h.add(cpBodyGetVelocity(body));
            h.add(cpBodyGetAngle(body));
            h.add(cpBodyGetAngularVelocity(body));
            h.add(cpBodyGetForce(body));
            h.add(cpBodyGetTorque(body));
            h.add(static_cast<std::uint64_t>(object->isAlive()));
            h.add(object->health());
            h.add(GameObjectProbe::deathTime(*object));
        }
        return h.value();
    }

    GameSys m_world;
    NullDisplay m_display;
    int m_step = 0;
    int m_spawns = 0;
};

std::vector<std::uint64_t> play(int* spawns, std::uint64_t* score, GameState* state) {
    ScriptedGame game;
    std::vector<std::uint64_t> hashes;
    for (int k = 0; k < kSteps; ++k) {
        hashes.push_back(game.advance());
    }
    *spawns = game.spawns();
    *score = GameSysProbe::score(game.world());
    *state = GameSysProbe::state(game.world());
    return hashes;
}

std::ptrdiff_t firstDifference(const std::vector<std::uint64_t>& a,
                               const std::vector<std::uint64_t>& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() && ib == b.end() ? -1 : ia - a.begin();
}

TEST(Determinism, TheSameScriptLeavesTheSameWorld) {
    int spawns[2];
    std::uint64_t score[2];
    GameState state[2];
    const std::vector<std::uint64_t> first = play(&spawns[0], &score[0], &state[0]);
    const std::vector<std::uint64_t> second = play(&spawns[1], &score[1], &state[1]);

    EXPECT_EQ(firstDifference(first, second), -1) << "the runs part at this step";
    EXPECT_EQ(score[0], score[1]);
    EXPECT_EQ(state[0], state[1]);
    // The script must have been a game: played, scored, with new enemies.
    EXPECT_NE(state[0], GameState::Title);
    EXPECT_GT(score[0], 0u);
    EXPECT_GT(spawns[0], 0);
}

// Two worlds stepped turn about share nothing behind the scenes.
TEST(Determinism, TwoWorldsInLockstepAgree) {
    ScriptedGame a;
    ScriptedGame b;
    for (int k = 0; k < kSteps; ++k) {
        ASSERT_EQ(a.advance(), b.advance()) << "step " << k;
    }
}

} // namespace
