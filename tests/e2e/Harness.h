#pragma once

// Drives real windows on the X server that DISPLAY names: starts the game
// (or any program) with arguments and an environment, finds its window,
// sends keys, pointer moves and the close request, reads the window's pixels
// and waits for the exit. Everything has a time limit, and a Program that
// is still running when it goes out of scope is killed.
//
// Pointer moves and clicks are global to the X server, and windows without
// a window manager may overlap, so the end-to-end tests hold one lock on
// the server (CTest's RESOURCE_LOCK) and run one at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

using Milliseconds = std::chrono::milliseconds;

// The time limits that the tests share; each is far above what a healthy
// run needs, so that only a hang reaches it.
constexpr Milliseconds kWindowTimeout{10000};
constexpr Milliseconds kExitTimeout{5000};
constexpr Milliseconds kCommandTimeout{10000};

constexpr const char* kGameTitle = "BLORVEN - by Ysa Brell";

// The game's program, as built with the tests.
std::string blorvenPath();

// Changes to the environment a program starts with: a value to set, or
// std::nullopt to remove the variable.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct CommandResult {
    // The exit status, 128 + the signal when a signal ended it, -1 on timeout.
    int status;
    std::string out;
    std::string err;
};

// Runs a command to its end (killed at the timeout) and collects its output.
CommandResult runCommand(const std::vector<std::string>& argv,
                         Milliseconds timeout = kCommandTimeout);

// A program started in the background; its output goes to files that stay
// readable after its end.
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& args,
            const Environment& environment = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status (128 + signal when a signal ended it), or nullopt if
    // it is still running when the timeout passes.
    std::optional<int> waitForExit(Milliseconds timeout = kExitTimeout);
    bool running();
    // Ends the program at once (SIGKILL) and reaps it.
    void kill();
    std::string standardOutput() const;
    std::string standardError() const;
    // The window of this program with exactly this title, or 0 when none
    // appears in time or the program ends first.
    unsigned long waitForWindow(const std::string& title = kGameTitle,
                                Milliseconds timeout = kWindowTimeout);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_outPath;
    std::string m_errPath;
};

// The window of process pid titled exactly title, or 0 after the timeout.
unsigned long findWindow(pid_t pid, const std::string& title,
                         Milliseconds timeout = kWindowTimeout);

struct Geometry {
    int x;
    int y;
    int width;
    int height;
};

// The drawing area of a window (xwininfo), all -1 when it cannot be read.
Geometry windowGeometry(unsigned long window);
std::string windowName(unsigned long window);

// A key by its X keysym name ("Escape", "space", "a"), pressed and released
// as events sent to the window itself: focus does not matter, and the
// server's keyboard is untouched, so no key stays held when the window
// closes between the two (xdotool's XTEST path can leave one held, and SDL
// then reads it as pressed in every later window). False when either
// event fails, as the release does when the press closed the window.
bool pressKey(unsigned long window, const std::string& key);
// Moves the pointer to (x, y) in the window's pixels.
bool movePointer(unsigned long window, int x, int y);
// Presses and releases a pointer button (1 left, 2 middle, 3 right) where
// the pointer is.
bool click(int button);
// What a window manager sends for the close box: WM_DELETE_WINDOW.
bool requestClose(unsigned long window);
// Gives the window the keyboard focus, or takes it from every window when
// window is 0.
bool focus(unsigned long window);

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// A picture of a window's drawing area, row after row from the top.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    bool empty() const { return pixels.empty(); }
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The window's pixels as the X server shows them; empty when it fails.
Screenshot screenshot(unsigned long window);

// Reads a binary PPM (P6) picture; empty when it is not one.
Screenshot parsePpm(const std::string& data);

} // namespace e2e
