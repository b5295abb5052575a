#pragma once

// Watches the calls that take physics objects out of a space or free them,
// and the space steps between them.
// The test's link wraps these library functions (ld --wrap); every call still
// reaches the real library, and while a recording is on it is also noted, in
// order. Tests use it to see the order in which the world tears itself down.

#include <chipmunk/chipmunk.h>

#include <map>
#include <string>
#include <vector>

namespace physics_spy {

enum class Op {
    RemoveBody,
    RemoveShape,
    RemoveConstraint,
    FreeBody,
    FreeShape,
    FreeConstraint,
    FreeSpace,
    StepSpace,
};

struct Call {
    Op op;
    const void* object;
};

// Notes every watched call from construction to destruction. One at a time.
class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    const std::vector<Call>& calls() const;
    // Each call as "<op> <name>", names from the map ("?" for the unknown).
    std::vector<std::string> described(const std::map<const void*, std::string>& names) const;
};

} // namespace physics_spy
