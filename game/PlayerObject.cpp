/*
 * A player object whose physics body is a solid disc and whose health starts at 102 of 102.
 * addToSpace creates the circle shape and gives it friction, group, collision type and user data.
 * The destructor frees that shape if it exists. draw shows health as a disc split into a black
 * part for the health left and a grey part for the rest.
 */
#include "PlayerObject.h"

#include "PhysicsCompat.h"

namespace {
constexpr double kFullHealth = 102.0;
constexpr double kFriction = 0.1;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

PlayerObject::PlayerObject(double mass, double radius, const cpVect& position)
    : GameObject(mass, cpMomentForCircle(mass, 0.0, radius, cpvzero), position), m_radius(radius),
      m_shape(nullptr) {
    m_health = kFullHealth;
    m_maxHealth = kFullHealth;
}

PlayerObject::~PlayerObject() {
    physics::removeAndFree(m_shape);
}

void PlayerObject::addToSpace(cpSpace* space) {
    m_shape = cpSpaceAddShape(space, cpCircleShapeNew(m_body, m_radius, cpvzero));
    cpShapeSetFriction(m_shape, kFriction);
    physics::setGroup(m_shape, kPlayerGroup);
    cpShapeSetCollisionType(m_shape, static_cast<cpCollisionType>(CollisionType::Player));
    // Storing the base-class pointer lets collision callbacks cast the user data back to
    // GameObject.
    cpShapeSetUserData(m_shape, static_cast<GameObject*>(this));
}

void PlayerObject::update(double, double) {}

void PlayerObject::draw(Cairo::RefPtr<Cairo::Context> context, double, double) {
    // Undo the body's turn so that the gauge's zero stays at the top.
    context->rotate(kHalfPi - cpBodyGetAngle(m_body));
    context->move_to(0.0, 0.0);
    context->set_source_rgba(0.2, 0.2, 0.2, 0.2);
    const double f = m_health / m_maxHealth;
    const double a = f * kTwoPi;
    // At zero health a is 0, and arc_negative from 0 to 0 draws nothing, so the full grey disc
    // uses arc. At half health a is π, and each part covers half the disc.
    if (m_health == 0.0) {
        context->arc(0.0, 0.0, m_radius, 0.0, kTwoPi);
    } else {
        context->arc_negative(0.0, 0.0, m_radius, 0.0, a);
    }
    context->fill();
    context->move_to(0.0, 0.0);
    context->set_source_rgb(0.0, 0.0, 0.0);
    context->arc_negative(0.0, 0.0, m_radius, a, 0.0);
    context->fill();
}
