#pragma once

#include "Frame.h"
#include "GameSys.h"

#include <cstddef>

// A world in play at the highest level, steered by a mouse that sweeps the
// arena, grown to a number of enemies by spawning as the game does.
class Scene {
public:
    static constexpr double kStep = 1.0 / 120.0;

    // Steps until the array holds enemies enemies, then a little more so the
    // crowd settles; hold() runs after every one of those steps.
    Scene(const Frame& frame, std::size_t enemies);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Moves the mouse along its path for the next step.
    void steer();
    // One step of the world; the only part worth timing.
    void step();
    // Keeps the scene as built: the disc healed, dead enemies revived, and
    // enemies spawned beyond the count dropped again.
    void hold();
    // Keeps the game going without touching the enemies.
    void healDisc();

    GameSys& world() { return m_world; }
    double time() const { return m_time; }
    std::size_t enemies();

private:
    const Frame& m_frame;
    std::size_t m_enemies;
    GameSys m_world;
    double m_time;
};
