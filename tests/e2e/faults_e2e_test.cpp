// The game under what players and machines do to it: ended at once, ended
// in the middle of play, frozen and thawed, and started with hostile
// command lines. Each ends in a clean exit or a clear refusal, never a crash
// or a hang.

#include "Harness.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ostream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::blorvenPath;
using e2e::Milliseconds;
using e2e::Program;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Sweeps the pointer over the window, on a thread of its own, until stopped.
class PointerSweep {
public:
    explicit PointerSweep(unsigned long window)
        : m_thread([this, window] {
              for (int i = 0; !m_done; ++i) {
                  const double a = 0.3 * i;
                  const int x = static_cast<int>(kWidth / 2 + 0.45 * kWidth * std::sin(a));
                  const int y = static_cast<int>(kHeight / 2 + 0.45 * kHeight * std::sin(1.7 * a));
                  // Fails once the window is gone; the sweep goes on until stopped.
                  e2e::movePointer(window, x, y);
              }
          }) {}
    ~PointerSweep() {
        m_done = true;
        m_thread.join();
    }
    PointerSweep(const PointerSweep&) = delete;
    PointerSweep& operator=(const PointerSweep&) = delete;

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Told of every top-level window the moment the server maps it, so that a
// request can reach the game's window before its simulation has started
// stepping; finding the window by name takes several steps' time.
class MapWatch {
public:
    // A window may be gone before it is asked about: errors are ignored.
    MapWatch()
        : m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })),
          m_display(XOpenDisplay(nullptr)) {
        if (m_display != nullptr) {
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
            XSync(m_display, False);
        }
    }
    ~MapWatch() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
        XSetErrorHandler(m_previous);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    // The first window of the program mapped from now on, or 0 when it ends
    // first or the timeout passes.
    unsigned long waitForMap(Program& program, Milliseconds timeout) {
        if (m_display == nullptr) {
            return 0;
        }
        const pid_t pid = program.pid();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline && program.running()) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && ownerOf(event.xmap.window) == pid) {
                    return event.xmap.window;
                }
            }
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        return 0;
    }

private:
    // _NET_WM_PID, which SDL sets before it maps the window.
    pid_t ownerOf(Window window) {
        const Atom property = XInternAtom(m_display, "_NET_WM_PID", True);
        if (property == None) {
            return -1;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        if (XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &left, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return pid;
    }

    XErrorHandler m_previous;
    Display* m_display;
};

TEST(Faults, EscapeAsSoonAsTheWindowAppearsEndsWithStatusZero) {
    MapWatch watch;
    Program game(blorvenPath(), {});
    const unsigned long window = watch.waitForMap(game, e2e::kWindowTimeout);
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    // Queued while the program is still setting up, before the first step;
    // the first frame's update reads it.
    e2e::pressKey(window, "Escape");

    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0))
        << "stderr: " << game.standardError();
    EXPECT_EQ(game.standardError(), "");
}

TEST(Faults, EscapeInPlayWithThePointerSweepingEndsWithStatusZero) {
    Program game(blorvenPath(), {});
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    {
        PointerSweep sweep(window);
        // Long enough for the title enemies to fall out of the world while
        // the disc is dragged about and the frames go on.
        std::this_thread::sleep_for(Milliseconds{3000});
        ASSERT_TRUE(game.running()) << "stderr: " << game.standardError();
        e2e::pressKey(window, "Escape");
        EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0))
            << "stderr: " << game.standardError();
    }
    EXPECT_EQ(game.standardError(), "");
}

struct StallCase {
    const char* name;
    bool closeWhileStopped;
};

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

class Stall : public testing::TestWithParam<StallCase> {};

// Two seconds without running: 240 steps fall due at once and are all taken
// on one reading of the clock (the stepper's own tests count them); the
// close is still handled within the usual time.
TEST_P(Stall, StoppedForTwoSecondsThenClosedEndsWithStatusZero) {
    Program game(blorvenPath(), {});
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    e2e::movePointer(window, kWidth / 4, kHeight / 4);
    std::this_thread::sleep_for(Milliseconds{500});

    ASSERT_EQ(::kill(game.pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(Milliseconds{2000});
    if (GetParam().closeWhileStopped) {
        // The server keeps the request until the program reads it again.
        EXPECT_TRUE(e2e::requestClose(window));
    }
    ASSERT_EQ(::kill(game.pid(), SIGCONT), 0);
    if (!GetParam().closeWhileStopped) {
        std::this_thread::sleep_for(Milliseconds{200});
        ASSERT_TRUE(game.running()) << "stderr: " << game.standardError();
        EXPECT_TRUE(e2e::requestClose(window));
    }

    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0))
        << "stderr: " << game.standardError();
    EXPECT_EQ(game.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, Stall,
                         testing::Values(StallCase{"ClosedAfterTheContinue", false},
                                         StallCase{"ClosedWhileStopped", true}),
                         [](const testing::TestParamInfo<StallCase>& info) {
                             return std::string(info.param.name);
                         });

// A command line and what it must give: a window of this size, or, when
// status is not 0, that exit status and one line on standard error that
// says this.
struct HostileCase {
    const char* name;
    std::vector<std::string> args;
    int width;
    int height;
    int status;
    const char* says;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileCommandLine : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileCommandLine, GivesTheWindowOfTheRulesOrAClearRefusal) {
    const HostileCase& c = GetParam();
    Program game(blorvenPath(), c.args);
    if (c.status != 0) {
        EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(c.status));
        const std::string error = game.standardError();
        EXPECT_EQ(lineCount(error), 1u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(game.standardOutput(), "");
        return;
    }
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    const e2e::Geometry geometry = e2e::windowGeometry(window);
    EXPECT_EQ(geometry.width, c.width);
    EXPECT_EQ(geometry.height, c.height);
    EXPECT_TRUE(e2e::requestClose(window));
    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0));
    EXPECT_EQ(game.standardError(), "");
}

// Values as atoi reads them: white space and one sign, then digits up to the
// first other byte; no number is 0; below 300 is 300. Beyond 32767 or a
// 32-bit integer: status 2 before any window. SDL2 makes no window wider or
// taller than 16384, so a side above that, though accepted, ends with the
// display's refusal and status 1.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HostileCommandLine,
    testing::Values(
        HostileCase{"EmptyStrings", {"", ""}, 300, 300, 0, ""},
        HostileCase{"Signs", {"+640", "-0"}, 640, 300, 0, ""},
        HostileCase{"LeadingWhiteSpace", {" 640", "\t\n 480"}, 640, 480, 0, ""},
        HostileCase{"HexIsItsLeadingZero", {"0x200", "480"}, 300, 480, 0, ""},
        // Arabic-Indic 640 and Chinese 800: digits, but not atoi's.
        HostileCase{"DigitsOfOtherScripts", {"\u0666\u0664\u0660", "八百"}, 300, 300, 0, ""},
        HostileCase{"DigitsThenOtherScripts", {"640\u0663", "480八"}, 640, 480, 0, ""},
        HostileCase{"LeastInteger", {"-2147483648", "480"}, 300, 480, 0, ""},
        HostileCase{"JustBelowTheLeastInteger", {"-2147483649", "480"}, 0, 0, 2, "-2147483649"},
        HostileCase{"JustPastTheLargestInteger", {"2147483648", "480"}, 0, 0, 2, "2147483648"},
        HostileCase{"ElevenNines", {"99999999999", "480"}, 0, 0, 2, "99999999999"},
        HostileCase{"OnePastTheLargestSide", {"640", "32768"}, 0, 0, 2, "32768"},
        HostileCase{"LargestSide", {"32767", "480"}, 0, 0, 1, "too large"},
        HostileCase{"WidestWindow", {"16384", "480"}, 16384, 480, 0, ""}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
