#pragma once

#include <cstdint>
#include <string>

constexpr std::int32_t kDefaultWidth = 1280; // pixels
constexpr std::int32_t kDefaultHeight = 800; // pixels
constexpr std::int32_t kMinimumSize = 300;   // pixels, each side
constexpr std::int32_t kMaximumSize = 32767; // pixels, the largest cairo image side

// The window size the command line asks for, or why it is refused.
struct CommandLine {
    std::int32_t width;
    std::int32_t height;
    // Empty unless refused; then one line for standard error.
    std::string error;
};

// Exactly two arguments give width and height, read as atoi reads them
// (0 when not a number) and raised to kMinimumSize; any other count keeps
// the default. A value above kMaximumSize, or one that does not fit a 32-bit
// integer, is refused.
CommandLine parseCommandLine(int argc, const char* const* argv);
