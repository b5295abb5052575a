/*
 * Each probe is a struct of static functions that hand back a reference to one private member, so
 * a test can read it and also overwrite it, with no check or side effect. The code compiles only
 * because the probed classes let these structs reach their private members. Set this way, the
 * values are what the world's rules read on the next step.
 */
#pragma once

// Test-only access to the private state of the world and its objects, so
// that tests can set up a situation and check its outcome directly.

#include "ButterEnemyObject.h"
#include "GameObject.h"
#include "GameSys.h"
#include "HammerObject.h"
#include "PlayerObject.h"

struct GameSysProbe {
    // The contact tests write 10 here so that deaths and flashes land on round times.
    static double& time(GameSys& w) { return w.m_time; }
    static Rgb& background(GameSys& w) { return w.m_background; }
    static cpSpace*& space(GameSys& w) { return w.m_space; }
    static Cairo::Matrix& view(GameSys& w) { return w.m_view; }
    static Cairo::Matrix& inverseView(GameSys& w) { return w.m_inverseView; }
    static PixelToaster::MouseState& mouse(GameSys& w) { return w.m_mouse; }
    static cpBody*& mouseBody(GameSys& w) { return w.m_mouseBody; }
    static cpConstraint*& mouseJoint(GameSys& w) { return w.m_mouseJoint; }
    static cpConstraint*& link(GameSys& w) { return w.m_link; }
    // Returned by reference, so a test can resize, replace or clear the list; the contact tests
    // keep the disc at index 0 and the hammer at index 1.
    static std::vector<std::shared_ptr<GameObject>>& objects(GameSys& w) { return w.m_objects; }
    static cpVect& camera(GameSys& w) { return w.m_camera; }
    static cpBB& arena(GameSys& w) { return w.m_arena; }
    static std::array<cpShape*, 4>& walls(GameSys& w) { return w.m_walls; }
    static double& flashTime(GameSys& w) { return w.m_flashTime; }
    static std::uint64_t& score(GameSys& w) { return w.m_score; }
    static GameState& state(GameSys& w) { return w.m_state; }
    static std::mt19937_64& random(GameSys& w) { return w.m_random; }
};

struct GameObjectProbe {
    static double& deathTime(GameObject& o) { return o.m_deathTime; }
    static bool& alive(GameObject& o) { return o.m_alive; }
    static double& health(GameObject& o) { return o.m_health; }
    static double& maxHealth(GameObject& o) { return o.m_maxHealth; }
    // These shape and spring accessors return the pointer by value, so a test can read it but not
    // replace it.
    static cpShape* shape(PlayerObject& o) { return o.m_shape; }
    static cpShape* shape(HammerObject& o) { return o.m_shape; }
    static cpShape* shape(ButterEnemyObject& o) { return o.m_shape; }
    static cpConstraint* spring(ButterEnemyObject& o) { return o.m_spring; }
    static std::shared_ptr<GameObject>& target(ButterEnemyObject& o) { return o.m_target; }
};
