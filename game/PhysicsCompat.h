#pragma once

// The one place where the game meets Chipmunk 7. The game is written for the
// older behaviour in which forces stay on a body until they are reset, a
// force is applied in world axes at the centre, shapes have plain groups and
// a begin handler is registered in one call, and a body without mass or
// moment is refused when it is made; these helpers keep it so.

#include <chipmunk/chipmunk.h>

namespace physics {

// A new space. The library announces itself on standard output the first
// time a space is made; the game keeps its output clean.
cpSpace* newSpace();

// A dynamic body. A mass or moment that is not above 0 (a disc of radius 0,
// a box of 0 by 0) ends the program with the library's error, here rather
// than at the first step on the simulation thread, where Chipmunk 7 would
// refuse it.
cpBody* newBody(cpFloat mass, cpFloat moment);

// Makes the body keep its force and torque across steps: Chipmunk 7 clears
// them after every velocity integration, the game expects them to persist.
void keepForces(cpBody* body);

// Drops every force and torque on the body.
void resetForces(cpBody* body);

// Adds a force in world axes at the body's centre: no torque, not rotated
// with the body.
void applyForce(cpBody* body, cpVect force);

// Shapes of one non-zero group never collide with each other.
void setGroup(cpShape* shape, cpGroup group);

// A body of infinite mass and moment that the space never integrates.
cpBody* newInfiniteBody();

// Registers begin as the only callback for contacts of types (a, b).
void addBeginHandler(cpSpace* space, cpCollisionType a, cpCollisionType b,
                     cpCollisionBeginFunc begin, void* userData);

// Takes a shape or constraint out of the space that holds it, if any, and
// frees it; null is ignored.
void removeAndFree(cpShape* shape);
void removeAndFree(cpConstraint* constraint);

} // namespace physics
