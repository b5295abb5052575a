/*
 * The hammer: a box whose moment matches its size, put in the disc's shape group so the two never
 * collide, given a constant downward force once when added to the space, drawn as a filled
 * rectangle, and left unchanged by both update and hit.
 */
#include "HammerObject.h"

#include "PhysicsCompat.h"

namespace {
constexpr double kFriction = 0.8;
} // namespace

HammerObject::HammerObject(double mass, double width, double height, const cpVect& position)
    : GameObject(mass, cpMomentForBox(mass, width, height), position), m_width(width),
      m_height(height), m_shape(nullptr) {}

HammerObject::~HammerObject() {
    // Also works before addToSpace, when the shape is still null.
    physics::removeAndFree(m_shape);
}

void HammerObject::addToSpace(cpSpace* space) {
    m_shape = cpSpaceAddShape(space, cpBoxShapeNew(m_body, m_width, m_height, 0.0));
    cpShapeSetFriction(m_shape, kFriction);
    physics::setGroup(m_shape, kPlayerGroup);
    cpShapeSetCollisionType(m_shape, static_cast<cpCollisionType>(CollisionType::Player));
    cpShapeSetUserData(m_shape, static_cast<GameObject*>(this));
    // Applied once: nothing ever resets the hammer's forces, so it stays.
    physics::applyForce(m_body, cpv(0.0, -kHammerForce * cpBodyGetMass(m_body)));
}

void HammerObject::update(double, double) {}

void HammerObject::draw(Cairo::RefPtr<Cairo::Context> context, double, double) {
    context->set_source_rgba(0.0, 0.0, 0.0, 1.0);
    context->rectangle(-m_width / 2.0, -m_height / 2.0, m_width, m_height);
    context->fill();
}

void HammerObject::hit(GameObject*, const cpVect&, double) {}
