#include "GameSys.h"

#include "ButterEnemyObject.h"
#include "HammerObject.h"
#include "PhysicsCompat.h"
#include "PlayerObject.h"

#include <cmath>
#include <limits>

GameSys::GameSys(std::int32_t width, std::int32_t height, const Cairo::Matrix& view)
    : m_time(0.0), m_background{1.0, 1.0, 1.0}, m_space(nullptr), m_width(width),
      m_height(height), m_view(view), m_inverseView(view), m_mouse{}, m_mouseBody(nullptr),
      m_mouseJoint(nullptr), m_link(nullptr), m_camera(cpvzero),
      m_arena(cpBBNew(-105.0, -90.0, 105.0, 90.0)), m_walls{},
      m_flashTime(-std::numeric_limits<double>::infinity()), m_score(0), m_state(GameState::Title),
      m_random(5489u) {
    m_inverseView.invert();
    m_mouse.x = static_cast<float>(width / 2);
    m_mouse.y = static_cast<float>(height / 2);
}

GameSys::~GameSys() = default;

void GameSys::setWorldLock(std::function<void()> lockForDrawing, std::function<void()> unlock) {
    m_lockForDrawing = std::move(lockForDrawing);
    m_unlock = std::move(unlock);
}

void GameSys::keyReleased(PixelToaster::DisplayInterface&, PixelToaster::Key::Code) {}

void GameSys::mouseMoved(PixelToaster::DisplayInterface&, const PixelToaster::MouseState&) {}

void GameSys::start() {}

void GameSys::step(double t, double) { m_time = t; }

void GameSys::stop() {}

void GameSys::draw(Cairo::RefPtr<Cairo::Context> context, double, double) {
    context->set_source_rgb(m_background.red, m_background.green, m_background.blue);
    context->paint();
}

cpBool GameSys::collisionBegin(cpArbiter*, cpSpace*) { return cpTrue; }

cpBool collisionBeginHandler(cpArbiter* arbiter, cpSpace* space, cpDataPointer userData) {
    return static_cast<GameSys*>(userData)->collisionBegin(arbiter, space);
}
