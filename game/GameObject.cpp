/*
 * Base bookkeeping for every physics object. The constructor creates a body, sets its velocity
 * update so forces carry over from step to step, and points the body's user data back at the
 * object. The destructor removes that body from its space and frees it. A blow lowers health
 * through hit and takeDamage, and health reaching exactly 0 calls die, which sets the time from
 * which the object may be removed.
 */
#include "GameObject.h"

#include "PhysicsCompat.h"

#include <limits>

GameObject::GameObject(double mass, double moment, const cpVect& position)
    : m_body(nullptr), m_deathTime(std::numeric_limits<double>::infinity()), m_alive(true),
      m_health(68.0), m_maxHealth(100.0) {
    m_body = physics::newBody(mass, moment);
    physics::keepForces(m_body);
    cpBodySetPosition(m_body, position);
    cpBodySetUserData(m_body, this);
}

GameObject::~GameObject() {
    if (m_body != nullptr) {
        if (cpSpace* space = cpBodyGetSpace(m_body)) {
            cpSpaceRemoveBody(space, m_body);
        }
        cpBodyFree(m_body);
    }
}

cpBody* GameObject::body() {
    return m_body;
}

const cpBody* GameObject::body() const {
    return m_body;
}

double GameObject::timeLeft(double t) const {
    const double d = m_deathTime - t;
    return 0.0 > d ? 0.0 : d;
}

bool GameObject::isAlive() const {
    return m_alive;
}

double GameObject::health() const {
    return m_health;
}

double GameObject::maxHealth() const {
    return m_maxHealth;
}

void GameObject::hit(GameObject* other, const cpVect& v, double t) {
    if (!m_alive) {
        return;
    }
    if (other != nullptr && !other->isAlive()) {
        return;
    }
    // Example: health 68 and a blow at speed 100 leave 68 - 10 = 58; a null other (a wall) still
    // deals damage.
    takeDamage(v);
    if (m_health == 0.0) {
        die(t);
    }
}

void GameObject::takeDamage(const cpVect& v) {
    double h = m_health - cpvlength(v) * kDamagePerSpeed;
    // Written so that a NaN falls to 0 as well.
    if (!(0.0 < h)) {
        h = 0.0;
    }
    if (!(h < m_maxHealth)) {
        h = m_maxHealth;
    }
    m_health = h;
}

void GameObject::die(double t) {
    m_alive = false;
    m_deathTime = t + kDeathDelay;
}

void GameObject::addFallForce() {
    // Added on top of the body's current force; because forces are kept between steps, it keeps
    // acting until something resets them.
    physics::applyForce(m_body, cpv(0.0, -kFallForce * cpBodyGetMass(m_body)));
}
