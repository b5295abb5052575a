// The game as a player starts it: the window it opens for each command
// line, the two ways to end it, and the refusals that come before a window.

#include "Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using e2e::blorvenPath;
using e2e::Program;

// No way to a display, not even SDL's invisible ones.
const e2e::Environment kNoDisplay = {{"DISPLAY", std::nullopt},
                                     {"WAYLAND_DISPLAY", std::nullopt},
                                     {"SDL_VIDEODRIVER", std::nullopt}};

// Counts newline characters, so "text\n" gives 1, while "text" with no newline and an empty string
// both give 0; the refusal cases pair it with a check of the last character to require exactly one
// finished line.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One command line and the window size it must give; name labels the generated test and is all
// that PrintTo shows.
struct SizeCase {
    const char* name;
    std::vector<std::string> args;
    int width;
    int height;
};

// Google Test finds this overload for the parameter type and uses it in failure messages, so a
// case shows as its name instead of a dump of its fields.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WindowSize, OpensOneTitledWindowOfTheSizeSilently) {
    const SizeCase& size = GetParam();
    Program game(blorvenPath(), size.args);
    // A result of 0 means no window came; the assertion stops the test here, so the later calls
    // never get window 0.
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();

    EXPECT_EQ(e2e::windowName(window), e2e::kGameTitle);
    const e2e::Geometry geometry = e2e::windowGeometry(window);
    EXPECT_EQ(geometry.width, size.width);
    EXPECT_EQ(geometry.height, size.height);
    // What the window shows is the whole buffer, pixel for pixel.
    const e2e::Screenshot shot = e2e::screenshot(window);
    EXPECT_EQ(shot.width, size.width);
    EXPECT_EQ(shot.height, size.height);

    // The program must still be running after being measured, and must have written nothing to
    // either stream.
    EXPECT_TRUE(game.running());
    EXPECT_EQ(game.standardOutput(), "");
    EXPECT_EQ(game.standardError(), "");
}

// Traced through the cases: any count of arguments other than two keeps 1280 by 800. Two numbers
// set the width and height, each raised to at least 300 (299 gives 300 while 301 stays). Negative
// values, zero and words give 300, and "800abc" counts as 800 from its leading digits. The last
// lambda turns each name into the test's name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WindowSize,
    testing::Values(SizeCase{"NoArguments", {}, 1280, 800},
                    SizeCase{"OneArgument", {"640"}, 1280, 800},
                    SizeCase{"ThreeArguments", {"640", "480", "1"}, 1280, 800},
                    SizeCase{"TwoNumbers", {"640", "480"}, 640, 480},
                    SizeCase{"BelowTheMinimum", {"299", "301"}, 300, 301},
                    SizeCase{"NegativeAndZero", {"-5", "0"}, 300, 300},
                    SizeCase{"Words", {"wide", "tall"}, 300, 300},
                    SizeCase{"DigitsThenLetters", {"800abc", "600"}, 800, 600}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// One way for the player to ask for the end, applied to the window once it has shown.
struct ExitCase {
    const char* name;
    std::function<void(unsigned long window)> request;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitRequest : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitRequest, EndsTheProgramWithStatusZero) {
    Program game(blorvenPath(), {});
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    ASSERT_TRUE(game.running());

    // An ASSERT inside the request returns only from its lambda; the failure is still recorded and
    // the test goes on to wait for the exit.
    GetParam().request(window);

    // waitForExit gives the exit status, or std::nullopt when the program is still running once
    // the time is up, as the space test below relies on.
    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0))
        << "stderr: " << game.standardError();
    EXPECT_EQ(game.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Player, ExitRequest,
    testing::Values(
        // The window may be gone before the key's release is sent; that
        // failure of xdotool is the point, not an error.
        ExitCase{"Escape", [](unsigned long window) { e2e::pressKey(window, "Escape"); }},
        ExitCase{"CloseBox", [](unsigned long window) { ASSERT_TRUE(e2e::requestClose(window)); }}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// Space must not end the program: a 500 ms wait must find it still running, and a later Escape
// must still end it with status 0.
TEST(ExitRequest, SpaceStartsTheGameAndDoesNotEndTheProgram) {
    Program game(blorvenPath(), {});
    const unsigned long window = game.waitForWindow();
    ASSERT_NE(window, 0u) << "no window; stderr: " << game.standardError();
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    // The game starts and goes on; Escape still ends it afterwards.
    EXPECT_EQ(game.waitForExit(e2e::Milliseconds{500}), std::nullopt);
    // The result is left unchecked because xdotool may fail once the window has closed before the
    // key's release.
    e2e::pressKey(window, "Escape");
    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(0));
}

// value is text the single error line must quote back.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string value;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

// Run without a display: had the program gone on to open its window, it
// would end with status 1 instead.
TEST_P(Refusal, OneLineNamingTheValueAndTheLimitStatusTwoBeforeAnyWindow) {
    // The arguments run with kNoDisplay, so status 2 rather than 1 shows the program stopped on
    // them before reaching for a display.
    const RefusalCase& refusal = GetParam();
    Program game(blorvenPath(), refusal.args, kNoDisplay);

    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(2));
    const std::string error = game.standardError();
    // One newline that is also the last character means exactly one finished line.
    EXPECT_EQ(lineCount(error), 1u) << error;
    EXPECT_EQ(error.back(), '\n') << error;
    EXPECT_NE(error.find(refusal.value), std::string::npos) << error;
    // Every refusal line must also contain 32767, whatever value was refused.
    EXPECT_NE(error.find("32767"), std::string::npos) << error;
    EXPECT_EQ(game.standardOutput(), "");
}

// "40000" is refused as a width, and "99999999999", too large for a 32-bit int, as a height; each
// must appear in the error as typed.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refusal,
    testing::Values(RefusalCase{"WidthAboveTheLimit", {"40000", "600"}, "40000"},
                    RefusalCase{"HeightBeyondAnInteger", {"600", "99999999999"}, "99999999999"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(Refusal, ALimitSizeOpensNoWindowEither) {
    // The refusal holds with a display too: no window, the same status.
    Program game(blorvenPath(), {"40000", "600"});
    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(2));
    EXPECT_EQ(lineCount(game.standardError()), 1u) << game.standardError();
}

// An environment lacking a usable display, and text the single error line must contain.
struct NoDisplayCase {
    const char* name;
    e2e::Environment environment;
    std::string reason;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

// Status 1 here, against the 2 of a refusal, tells a display failure apart from bad arguments.
TEST_P(NoDisplay, OneLineWithTheReasonStatusOne) {
    const NoDisplayCase& missing = GetParam();
    Program game(blorvenPath(), {}, missing.environment);

    EXPECT_EQ(game.waitForExit(e2e::kExitTimeout), std::optional<int>(1))
        << "stderr: " << game.standardError();
    const std::string error = game.standardError();
    EXPECT_EQ(lineCount(error), 1u) << error;
    EXPECT_NE(error.find(missing.reason), std::string::npos) << error;
    EXPECT_EQ(game.standardOutput(), "");
}

// Starts from kNoDisplay's three unset entries and appends DISPLAY=:9999; the matching case
// expects ":9999" in the error line.
e2e::Environment unreachableDisplay() {
    e2e::Environment environment = kNoDisplay;
    environment.push_back({"DISPLAY", ":9999"});
    return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Window, NoDisplay,
    testing::Values(NoDisplayCase{"DisplayNotSet", kNoDisplay, "DISPLAY is not set"},
                    NoDisplayCase{"DisplayUnreachable", unreachableDisplay(), ":9999"}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

// With SDL_VIDEODRIVER=offscreen appended to kNoDisplay the program must still be running after a
// second, where without a display it would end with status 1.
TEST(InvisibleDriver, IsUsedWhenAskedForByName) {
    e2e::Environment environment = kNoDisplay;
    environment.push_back({"SDL_VIDEODRIVER", "offscreen"});
    Program game(blorvenPath(), {}, environment);
    // It runs, unseen, until it is killed.
    EXPECT_EQ(game.waitForExit(e2e::Milliseconds{1000}), std::nullopt)
        << "stderr: " << game.standardError();
}

} // namespace
