/*
 * Wraps Chipmunk calls the game uses. Space creation silences the library's output on the first
 * call. A custom velocity update keeps a body's force and torque from step to step, so forces are
 * added to and reset by hand. Helpers cover shape groups, begin handlers, and removing a shape or
 * constraint from its space before freeing it.
 */
#include "PhysicsCompat.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace physics {
namespace {

// Restores the force and torque read before integration, so a force set once keeps acting every
// step until resetForces or a new set.
void updateVelocityKeepingForces(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    const cpVect force = cpBodyGetForce(body);
    const cpFloat torque = cpBodyGetTorque(body);
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    cpBodySetForce(body, force);
    cpBodySetTorque(body, torque);
}

} // namespace

cpSpace* newSpace() {
    // Debian's build prints its banner once per process, from the first
    // cpSpaceNew; point standard output elsewhere for that one call.
    static std::once_flag quiet;
    cpSpace* space = nullptr;
    std::call_once(quiet, [&space] {
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Output is redirected only when both descriptors are open; otherwise the banner prints as
        // usual.
        if (saved >= 0 && null >= 0) {
            dup2(null, STDOUT_FILENO);
        }
        space = cpSpaceNew();
        std::fflush(stdout);
        if (saved >= 0 && null >= 0) {
            dup2(saved, STDOUT_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
        if (saved >= 0) {
            close(saved);
        }
    });
    // Every later call, and a first call that returned null, creates the space directly.
    return space != nullptr ? space : cpSpaceNew();
}

cpBody* newBody(cpFloat mass, cpFloat moment) {
    // Chipmunk's own assertion: message on standard error, then abort.
    cpAssertHard(mass > 0.0, "Mass must be positive and non-zero.");
    cpAssertHard(moment > 0.0, "Moment of Inertia must be positive and non-zero.");
    return cpBodyNew(mass, moment);
}

void keepForces(cpBody* body) {
    cpBodySetVelocityUpdateFunc(body, updateVelocityKeepingForces);
}

void resetForces(cpBody* body) {
    cpBodySetForce(body, cpvzero);
    cpBodySetTorque(body, 0.0);
}

void applyForce(cpBody* body, cpVect force) {
    cpBodySetForce(body, cpvadd(cpBodyGetForce(body), force));
}

void setGroup(cpShape* shape, cpGroup group) {
    // Shapes with the same nonzero group never collide with each other; categories and mask leave
    // everything else colliding.
    cpShapeSetFilter(shape, cpShapeFilterNew(group, CP_ALL_CATEGORIES, CP_ALL_CATEGORIES));
}

cpBody* newInfiniteBody() {
    // Kinematic: forces do not move it, only its position and velocity as set by the caller.
    return cpBodyNewKinematic();
}

void addBeginHandler(cpSpace* space, cpCollisionType a, cpCollisionType b,
                     cpCollisionBeginFunc begin, void* userData) {
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(space, a, b);
    handler->beginFunc = begin;
    handler->userData = userData;
}

void removeAndFree(cpShape* shape) {
    if (shape == nullptr) {
        return;
    }
    // Removed only if it is in a space, so a shape that was never added can also be freed here.
    if (cpSpace* space = cpShapeGetSpace(shape)) {
        cpSpaceRemoveShape(space, shape);
    }
    cpShapeFree(shape);
}

void removeAndFree(cpConstraint* constraint) {
    if (constraint == nullptr) {
        return;
    }
    if (cpSpace* space = cpConstraintGetSpace(constraint)) {
        cpSpaceRemoveConstraint(space, constraint);
    }
    cpConstraintFree(constraint);
}

} // namespace physics
