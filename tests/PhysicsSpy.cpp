/*
 * Records, in call order, the physics library's remove, free and step calls while a Recording is
 * alive. The link sends each wrapped call to a __wrap_ function here, which notes the operation
 * and the object pointer and then calls the matching __real_ function, so the library still does
 * its work. The log and its on-flag are file-scope globals shared by every Recording, which is why
 * only one may exist at a time. described() turns the log into readable lines using a map from
 * pointer to name that the caller supplies.
 */
#include "PhysicsSpy.h"

#include <cassert>

namespace physics_spy {
namespace {

// Checked by note(), so wrapped calls made while no Recording is alive pass through without being
// logged.
bool g_recording = false;
std::vector<Call> g_calls;

void note(Op op, const void* object) {
    if (g_recording) {
        g_calls.push_back({op, object});
    }
}

const char* opName(Op op) {
    switch (op) {
    case Op::RemoveBody:
        return "removeBody";
    case Op::RemoveShape:
        return "removeShape";
    case Op::RemoveConstraint:
        return "removeConstraint";
    case Op::FreeBody:
        return "freeBody";
    case Op::FreeShape:
        return "freeShape";
    case Op::FreeConstraint:
        return "freeConstraint";
    case Op::FreeSpace:
        return "freeSpace";
    case Op::StepSpace:
        return "stepSpace";
    }
    // Reached only if op holds a value outside the listed enumerators.
    return "?";
}

} // namespace

Recording::Recording() {
    // A second live Recording would clear and share the first one's log; the assert catches that
    // in debug builds.
    assert(!g_recording);
    g_calls.clear();
    g_recording = true;
}

Recording::~Recording() {
    // Switched off before the log is cleared, so calls made after the Recording ends are passed on
    // without being noted.
    g_recording = false;
    g_calls.clear();
}

const std::vector<Call>& Recording::calls() const {
    return g_calls;
}

std::vector<std::string>
Recording::described(const std::map<const void*, std::string>& names) const {
    std::vector<std::string> out;
    for (const Call& call : g_calls) {
        // An object missing from the map comes out as "?", so an unnamed body that is freed reads
        // "freeBody ?".
        const auto found = names.find(call.object);
        out.push_back(std::string(opName(call.op)) + " " +
                      (found != names.end() ? found->second : std::string("?")));
    }
    return out;
}

} // namespace physics_spy

// The wrapped library functions: note, then pass on.
extern "C" {
void __real_cpSpaceRemoveBody(cpSpace* space, cpBody* body);
void __real_cpSpaceRemoveShape(cpSpace* space, cpShape* shape);
void __real_cpSpaceRemoveConstraint(cpSpace* space, cpConstraint* constraint);
void __real_cpBodyFree(cpBody* body);
void __real_cpShapeFree(cpShape* shape);
void __real_cpConstraintFree(cpConstraint* constraint);
void __real_cpSpaceFree(cpSpace* space);
void __real_cpSpaceStep(cpSpace* space, cpFloat dt);

void __wrap_cpSpaceRemoveBody(cpSpace* space, cpBody* body) {
    // The pointer is noted before the real call removes or frees the object; the log only compares
    // it with the names map and never dereferences it.
    physics_spy::note(physics_spy::Op::RemoveBody, body);
    __real_cpSpaceRemoveBody(space, body);
}
void __wrap_cpSpaceRemoveShape(cpSpace* space, cpShape* shape) {
    physics_spy::note(physics_spy::Op::RemoveShape, shape);
    __real_cpSpaceRemoveShape(space, shape);
}
void __wrap_cpSpaceRemoveConstraint(cpSpace* space, cpConstraint* constraint) {
    physics_spy::note(physics_spy::Op::RemoveConstraint, constraint);
    __real_cpSpaceRemoveConstraint(space, constraint);
}
void __wrap_cpBodyFree(cpBody* body) {
    physics_spy::note(physics_spy::Op::FreeBody, body);
    __real_cpBodyFree(body);
}
void __wrap_cpShapeFree(cpShape* shape) {
    physics_spy::note(physics_spy::Op::FreeShape, shape);
    __real_cpShapeFree(shape);
}
void __wrap_cpConstraintFree(cpConstraint* constraint) {
    physics_spy::note(physics_spy::Op::FreeConstraint, constraint);
    __real_cpConstraintFree(constraint);
}
void __wrap_cpSpaceFree(cpSpace* space) {
    physics_spy::note(physics_spy::Op::FreeSpace, space);
    __real_cpSpaceFree(space);
}
void __wrap_cpSpaceStep(cpSpace* space, cpFloat dt) {
    physics_spy::note(physics_spy::Op::StepSpace, space);
    __real_cpSpaceStep(space, dt);
}
}
