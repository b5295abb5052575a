/*
 * Builds a world in play through the probes. The constructor starts the world and forces the
 * highest-level score and the playing state. It then steps until the game has spawned the asked
 * number of enemies, and steps kSettleTime more. Each of those steps runs steer, step and hold.
 */
#include "Scene.h"

#include "Probes.h"

#include <cmath>
#include <limits>

namespace {
constexpr std::uint64_t kHighestLevelScore = 100000;
constexpr double kSettleTime = 2.0;
constexpr double kTwoPi = 6.283185307179586;
// A Lissajous sweep over most of the window.
constexpr double kSweepReach = 0.4;
constexpr double kSweepPeriodX = 7.0;
constexpr double kSweepPeriodY = 5.0;
constexpr double kDiscHealth = 102.0;
constexpr double kEnemyHealth = 68.0;
} // namespace

Scene::Scene(const Frame& frame, std::size_t enemies)
    : m_frame(frame), m_enemies(enemies), m_world(frame.width(), frame.height(), frame.view()),
      m_time(0.0) {
    m_world.start();
    GameSysProbe::score(m_world) = kHighestLevelScore;
    GameSysProbe::state(m_world) = GameState::Playing;
    while (this->enemies() < m_enemies) {
        steer();
        step();
        hold();
    }
    // At kStep = 1/120 s, the two settling seconds take about 240 steps.
    for (double settled = 0.0; settled < kSettleTime; settled += kStep) {
        steer();
        step();
        hold();
    }
}

Scene::~Scene() {
    m_world.stop();
}

void Scene::steer() {
    PixelToaster::MouseState& mouse = GameSysProbe::mouse(m_world);
    const double w = m_frame.width();
    const double h = m_frame.height();
    // For a frame 1280 wide the x reach is 0.4 * 1280 = 512, so x sweeps from 128 to 1152; at time
    // 0 the mouse sits at the centre.
    mouse.x =
        static_cast<float>(w / 2 + kSweepReach * w * std::sin(kTwoPi * m_time / kSweepPeriodX));
    mouse.y =
        static_cast<float>(h / 2 + kSweepReach * h * std::sin(kTwoPi * m_time / kSweepPeriodY));
}

void Scene::step() {
    m_world.step(m_time, kStep);
    m_time += kStep;
}

void Scene::hold() {
    healDisc();
    auto& objects = GameSysProbe::objects(m_world);
    // Only the first m_enemies + 2 objects stay, and the two leading ones are not counted as
    // enemies, so the count holds at m_enemies.
    while (objects.size() > m_enemies + 2) {
        objects.pop_back();
    }
    for (std::size_t i = 2; i < objects.size(); ++i) {
        GameObject& enemy = *objects[i];
        if (!enemy.isAlive()) {
            GameObjectProbe::alive(enemy) = true;
            // An infinite death time keeps an enemy's draw at full alpha, since the draw fades
            // only within a second of that time.
            GameObjectProbe::deathTime(enemy) = std::numeric_limits<double>::infinity();
            GameObjectProbe::health(enemy) = kEnemyHealth;
        }
    }
}

void Scene::healDisc() {
    GameObject& disc = *GameSysProbe::objects(m_world)[0];
    GameObjectProbe::alive(disc) = true;
    GameObjectProbe::deathTime(disc) = std::numeric_limits<double>::infinity();
    GameObjectProbe::health(disc) = kDiscHealth;
}

std::size_t Scene::enemies() {
    return GameSysProbe::objects(m_world).size() - 2;
}
