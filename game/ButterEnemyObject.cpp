#include "ButterEnemyObject.h"

#include "PhysicsCompat.h"
#include "RectangleStroker.h"

namespace {
constexpr double kFriction = 0.1;
// The spring holds the square on a corner: an eighth of a turn.
constexpr double kRestAngle = 0.7853981633974483;
constexpr double kSpringStiffness = 1000.0;
constexpr double kSpringDamping = 0.8;
constexpr double kAlpha = 0.6;
constexpr double kLineWidth = 1.5;
} // namespace

ButterEnemyObject::ButterEnemyObject(const std::shared_ptr<GameObject>& target, double mass,
                                     double size, const cpVect& position)
    : GameObject(mass, cpMomentForBox(mass, size, size), position), m_width(size), m_height(size),
      m_shape(nullptr), m_spring(nullptr), m_target(target) {}

ButterEnemyObject::~ButterEnemyObject() {
    physics::removeAndFree(m_shape);
    physics::removeAndFree(m_spring);
    m_target.reset();
}

void ButterEnemyObject::addToSpace(cpSpace* space) {
    m_shape = cpSpaceAddShape(space, cpBoxShapeNew(m_body, m_width, m_height, 0.0));
    cpShapeSetFriction(m_shape, kFriction);
    cpShapeSetCollisionType(m_shape, static_cast<cpCollisionType>(CollisionType::Enemy));
    cpShapeSetUserData(m_shape, static_cast<GameObject*>(this));
    m_spring = cpDampedRotarySpringNew(cpSpaceGetStaticBody(space), m_body, kRestAngle,
                                       kSpringStiffness, kSpringDamping);
    cpSpaceAddConstraint(space, m_spring);
}

void ButterEnemyObject::update(double, double) {
    if (!m_alive) {
        return;
    }
    physics::resetForces(m_body);
    const cpVect q = cpBodyGetPosition(m_target->body());
    const cpVect p = cpBodyGetPosition(m_body);
    const double m = cpBodyGetMass(m_body);
    physics::applyForce(m_body, cpvmult(cpvsub(q, p), kChaseGain * m));
}

void ButterEnemyObject::hit(GameObject* other, const cpVect& v, double t) {
    if (!m_alive) {
        physics::resetForces(m_body);
        addFallForce();
        return;
    }
    if (other != nullptr && !other->isAlive()) {
        return;
    }
    takeDamage(v);
    if (m_health != 0.0) {
        return;
    }
    die(t);
    physics::resetForces(m_body);
    addFallForce();
}

void ButterEnemyObject::draw(Cairo::RefPtr<Cairo::Context> context, double t, double) {
    // Fades out over the last second before the death time.
    double a = m_deathTime - t;
    if (!(a < 1.0)) {
        a = 1.0;
    } else if (a < 0.0) {
        a = 0.0;
    }
    context->set_source_rgba(0.0, 0.0, 0.0, (1.0 - a) * 0.0 + a * kAlpha);
    context->set_line_width(kLineWidth);
    // Inset by half the line width so the stroke stays inside the box.
    const double inset = kLineWidth / 2.0;
    // The scene strokes a crowd of these every frame; a direct translucent
    // stroke is several times slower for the same pixels.
    thread_local RectangleStroker stroker;
    stroker.stroke(context, inset - m_width / 2.0, inset - m_height / 2.0, m_width - kLineWidth,
                   m_height - kLineWidth);
}
