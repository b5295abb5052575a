// The kit's display on a real X server, in this process: the window it
// opens, the pixels it shows for a buffer, and the events it hands the
// listener for real key, pointer, focus and close-box input.

#include "Harness.h"
#include "PixelToaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using PixelToaster::DisplayInterface;
using PixelToaster::Key;
using PixelToaster::MouseState;

// The window title passed to open(), and the exact name that findWindow and windowName match
// against later.
constexpr const char* kTitle = "kit display under test";
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// One recorded listener callback. kind names the callback and only the fields it carries are
// filled: key is 0 for non-key events, mouse is default-constructed for non-pointer events, and
// active is false except for activated. display keeps the reference that was handed in.
struct Event {
    std::string kind;
    int key;
    MouseState mouse;
    bool active;
    const DisplayInterface* display;
};

// Listener that logs every callback in arrival order. defaults answers defaultKeyHandlers and
// allowClose answers closeRequested, so each test picks the display's reaction to Escape and to
// the close box.
class Recorder final : public PixelToaster::Listener {
public:
    bool defaults = true;
    bool allowClose = true;
    std::vector<Event> events;

    bool defaultKeyHandlers() const override { return defaults; }
    void keyDown(DisplayInterface& display, Key::Code key) override {
        events.push_back({"keyDown", key, {}, false, &display});
    }
    void keyPressed(DisplayInterface& display, Key::Code key) override {
        events.push_back({"keyPressed", key, {}, false, &display});
    }
    void keyReleased(DisplayInterface& display, Key::Code key) override {
        events.push_back({"keyReleased", key, {}, false, &display});
    }
    void mouseButtonDown(DisplayInterface& display, const MouseState& mouse) override {
        events.push_back({"mouseButtonDown", 0, mouse, false, &display});
    }
    void mouseButtonUp(DisplayInterface& display, const MouseState& mouse) override {
        events.push_back({"mouseButtonUp", 0, mouse, false, &display});
    }
    void mouseMoved(DisplayInterface& display, const MouseState& mouse) override {
        events.push_back({"mouseMoved", 0, mouse, false, &display});
    }
    void activated(DisplayInterface& display, bool active) override {
        events.push_back({"activated", 0, {}, active, &display});
    }
    // The return value decides the close box's effect: CloseBoxRefused sets false and expects the
    // display to stay open.
    bool closeRequested(DisplayInterface& display) override {
        events.push_back({"closeRequested", 0, {}, false, &display});
        return allowClose;
    }

    // Linear scan: true as soon as any recorded event has this kind, in any position.
    bool saw(const std::string& kind) const {
        for (const Event& event : events) {
            if (event.kind == kind) {
                return true;
            }
        }
        return false;
    }
    // The events of these kinds, in order.
    std::vector<Event> only(std::initializer_list<const char*> kinds) const {
        // The outer loop runs over events, so the result keeps the recorded order whatever order
        // kinds are given in.
        std::vector<Event> result;
        for (const Event& event : events) {
            for (const char* kind : kinds) {
                if (event.kind == kind) {
                    result.push_back(event);
                }
            }
        }
        return result;
    }
};

// Lets go of a key or button held through the server, however the test
// ends: one left held would reach every later window on the server.
class Release {
public:
    explicit Release(std::vector<std::string> command) : m_command(std::move(command)) {}
    // Runs the command when the object is destroyed, whether the test passes or an ASSERT returns
    // early; its result is ignored. In the tests that use it, this runs after the explicit release
    // as well.
    ~Release() { e2e::runCommand(m_command); }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    std::vector<std::string> m_command;
};

class DisplayTest : public testing::Test {
protected:
    // A fatal failure in SetUp stops the test before its body, so no test runs without DISPLAY.
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        // With the 0xTTRRGGBB layout used below, every pixel is grey 0x40,0x40,0x40 with a set top
        // byte.
        pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0xff404040u);
    }

    // Opens the display with the recorder as listener (or none) and
    // finds its window.
    void open(bool withListener = true) {
        // The listener is set before open and the first update, so it receives events from the
        // very first update; with withListener false no listener is ever set.
        if (withListener) {
            display.setListener(&recorder);
        }
        ASSERT_TRUE(display.open(kTitle, kWidth, kHeight)) << "error: " << display.error();
        // Matching by this process's id works because the display lives in the test process
        // itself.
        window = e2e::findWindow(::getpid(), kTitle);
        ASSERT_NE(window, 0u);
        // The first update shows the buffer and delivers the startup events; clearing afterwards
        // leaves only events caused by the test's own input.
        ASSERT_TRUE(display.update(pixels.data()));
        recorder.events.clear();
    }

    // Updates, delivering events, until done() holds; false after the timeout.
    bool updateUntil(const std::function<bool()>& done,
                     e2e::Milliseconds timeout = e2e::Milliseconds{5000}) {
        // steady_clock keeps the deadline unaffected by changes to the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // A false update means the display has closed, so no later update can satisfy done().
            if (!display.update(pixels.data())) {
                return false;
            }
            // done() is checked after each update, so the events that update delivered already
            // count; there are 5 ms between updates.
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(e2e::Milliseconds{5});
        }
        return false;
    }

    // Every callback was handed the handle, not the platform display.
    void expectHandleEverywhere() const {
        // Compares the address each callback received with the address of the Display member
        // below.
        for (const Event& event : recorder.events) {
            EXPECT_EQ(event.display, &display) << event.kind;
        }
    }

    PixelToaster::Display display;
    Recorder recorder;
    // kWidth * kHeight 32-bit pixels, row after row, which every update hands to the display.
    std::vector<std::uint32_t> pixels;
    unsigned long window = 0;
};

// Checks the X server's view (xwininfo size and the window name) as well as the display's own
// accessors.
TEST_F(DisplayTest, OpensAWindowOfExactlyTheSizeWithTheTitle) {
    open();
    const e2e::Geometry geometry = e2e::windowGeometry(window);
    EXPECT_EQ(geometry.width, kWidth);
    EXPECT_EQ(geometry.height, kHeight);
    EXPECT_EQ(e2e::windowName(window), kTitle);
    EXPECT_TRUE(display.isOpen());
    EXPECT_STREQ(display.title(), kTitle);
    EXPECT_EQ(display.width(), kWidth);
    EXPECT_EQ(display.height(), kHeight);
    EXPECT_EQ(display.output(), PixelToaster::Output::Default);
    EXPECT_EQ(display.mode(), PixelToaster::Mode::TrueColor);
}

TEST_F(DisplayTest, ShowsEveryPixelOfTheBufferWithTheTopByteIgnored) {
    // Each pixel its own colour from its position, so that a swapped
    // channel, a shift, a flip or a scale shows; the top byte varies.
    const auto expected = [](int x, int y) {
        // r = x, g = 5y and b = x + 3y, each cut to 8 bits. For example, at (319, 199) this gives
        // r = 319 mod 256 = 63, g = 995 mod 256 = 227 and b = 916 mod 256 = 148.
        return e2e::Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 5),
                        static_cast<std::uint8_t>(x + 3 * y)};
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const e2e::Rgb c = expected(x, y);
            // The top byte is (13x + y) & 0xff; for example, (1, 2) gives 0x0f000000. It changes
            // from pixel to pixel, so a display that used it would show wrong colours.
            const std::uint32_t top = static_cast<std::uint32_t>((x * 13 + y) & 0xff) << 24;
            // Packs each pixel as 0xTTRRGGBB.
            pixels[static_cast<std::size_t>(y) * kWidth + x] =
                top | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
        }
    }
    open();

    e2e::Screenshot shot;
    // The window may be mapped a moment after the first frame: show it
    // again until the picture has arrived.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_TRUE(display.update(pixels.data()));
        shot = e2e::screenshot(window);
        if (!shot.empty() &&
            shot.at(kWidth - 1, kHeight - 1) == expected(kWidth - 1, kHeight - 1)) {
            break;
        }
        std::this_thread::sleep_for(e2e::Milliseconds{50});
    }
    // If every attempt fails, shot can be empty with width 0, and this stops the test before at()
    // indexes into it.
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const e2e::Rgb got = shot.at(x, y);
            const e2e::Rgb want = expected(x, y);
            // Short-circuiting means wrong is incremented only for mismatches; all of them are
            // counted, but only the first five are described.
            if (got != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << int{got.r} << ","
                              << int{got.g} << "," << int{got.b} << " want " << int{want.r} << ","
                              << int{want.g} << "," << int{want.b};
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The X keysym name sent with pressKey, and the code that every resulting key event must carry.
struct KeyCase {
    const char* keysym;
    int code;
};

// Makes gtest print a case by its keysym.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.keysym;
}

class KeyCodes : public DisplayTest, public testing::WithParamInterface<KeyCase> {};

// pressKey sends one press and one release, with no repeat, so exactly three key events must
// appear in this order, all with the same code.
TEST_P(KeyCodes, OnePressGivesDownPressedReleasedWithTheCode) {
    recorder.defaults = false; // Escape among the keys must not close
    open();
    ASSERT_TRUE(e2e::pressKey(window, GetParam().keysym));
    ASSERT_TRUE(updateUntil([this] { return recorder.saw("keyReleased"); }));

    const std::vector<Event> keys = recorder.only({"keyDown", "keyPressed", "keyReleased"});
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].kind, "keyDown");
    EXPECT_EQ(keys[1].kind, "keyPressed");
    EXPECT_EQ(keys[2].kind, "keyReleased");
    for (const Event& key : keys) {
        EXPECT_EQ(key.key, GetParam().code) << key.kind;
    }
    expectHandleEverywhere();
    EXPECT_TRUE(display.isOpen());
}

// Each test is named after its keysym. Letters give their upper-case codes, Return and KP_Enter
// both give 10, and keys without a code give 0.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyCodes,
    testing::Values(KeyCase{"a", 'A'}, KeyCase{"z", 'Z'}, KeyCase{"5", '5'}, KeyCase{"comma", ','},
                    KeyCase{"slash", '/'}, KeyCase{"space", 32}, KeyCase{"Escape", 27},
                    KeyCase{"Return", 10}, KeyCase{"KP_Enter", 10}, KeyCase{"Tab", 9},
                    KeyCase{"BackSpace", 8}, KeyCase{"Delete", 127}, KeyCase{"Left", 37},
                    KeyCase{"Up", 38}, KeyCase{"Right", 39}, KeyCase{"Down", 40},
                    // Its ASCII code is the right arrow's: not taken for it.
                    KeyCase{"apostrophe", 0}, KeyCase{"F1", 0}, KeyCase{"Shift_L", 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.keysym); });

// Holding a key makes auto-repeat add keyPressed events, but keyDown and keyReleased each come
// once. Four or more events therefore means at least two keyPressed.
TEST_F(DisplayTest, AHeldKeyRepeatsPressedButNotDown) {
    open();
    // Held through the server (XTEST) into the focused window, long past
    // the server's auto-repeat delay.
    ASSERT_TRUE(e2e::focus(window));
    // Created before the keydown, so an ASSERT failure after it still lets go of the key on the
    // server.
    const Release release({"xdotool", "keyup", "a"});
    ASSERT_EQ(e2e::runCommand({"xdotool", "keydown", "a"}).status, 0);
    // 1.5 s of updates whose condition never holds, so the repeats are read; the false result is
    // ignored.
    updateUntil([] { return false; }, e2e::Milliseconds{1500});
    ASSERT_EQ(e2e::runCommand({"xdotool", "keyup", "a"}).status, 0);
    ASSERT_TRUE(updateUntil([this] { return recorder.saw("keyReleased"); }));

    const std::vector<Event> keys = recorder.only({"keyDown", "keyPressed", "keyReleased"});
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys.front().kind, "keyDown");
    EXPECT_EQ(keys.back().kind, "keyReleased");
    // Every event between the first and the last must be a repeat.
    for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
        EXPECT_EQ(keys[i].kind, "keyPressed") << i;
    }
    for (const Event& key : keys) {
        EXPECT_EQ(key.key, 'A');
    }
}

// How the display meets an exit request, for each listener setting.
struct ExitCase {
    // closes is the expected outcome; when it is false the display must stay open after the
    // request.
    const char* name;
    bool escape; // Escape, or else the close box
    bool listener;
    bool defaults;
    bool allowClose;
    bool closes;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitRequests : public DisplayTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitRequests, CloseTheDisplayAtTheNextUpdateOrNot) {
    const ExitCase& request = GetParam();
    recorder.defaults = request.defaults;
    recorder.allowClose = request.allowClose;
    open(request.listener);

    if (request.escape) {
        ASSERT_TRUE(e2e::pressKey(window, "Escape"));
    } else {
        ASSERT_TRUE(e2e::requestClose(window));
    }
    if (request.listener) {
        // The update that delivers the request still reports the display open.
        const char* seen = request.escape ? "keyReleased" : "closeRequested";
        // For Escape, keyReleased is the last of the three key events, so the whole press has been
        // delivered by then.
        ASSERT_TRUE(updateUntil([&] { return recorder.saw(seen); }));
        ASSERT_TRUE(display.isOpen());
    } else {
        // Without a listener nothing tells when it arrived: wait for the close.
        updateUntil([] { return false; }, e2e::Milliseconds{1000});
    }

    // The close takes effect at the update after the one that delivered the request: that update
    // returns false exactly when the request closes the display.
    EXPECT_EQ(display.update(pixels.data()), !request.closes);
    EXPECT_EQ(display.isOpen(), !request.closes);
    if (request.closes) {
        // Later updates stay false, and a zero-timeout search finds no window with the title.
        EXPECT_FALSE(display.update(pixels.data()));
        EXPECT_EQ(e2e::findWindow(::getpid(), kTitle, e2e::Milliseconds{0}), 0u);
    }
    expectHandleEverywhere();
}

// Escape closes unless the listener turns off the default key handlers; the close box closes
// unless the listener refuses it. With no listener, both close.
INSTANTIATE_TEST_SUITE_P(
    Listener, ExitRequests,
    testing::Values(ExitCase{"EscapeWithDefaultKeys", true, true, true, true, true},
                    ExitCase{"EscapeWithoutDefaultKeys", true, true, false, true, false},
                    ExitCase{"EscapeWithoutListener", true, false, true, true, true},
                    ExitCase{"CloseBoxAllowed", false, true, true, true, true},
                    ExitCase{"CloseBoxRefused", false, true, true, false, false},
                    ExitCase{"CloseBoxWithoutListener", false, false, true, true, true}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, ReportsThePointerInBufferPixelsWithTheButtonsHeld) {
    open();
    // From elsewhere first: a warp to where the pointer already is moves nothing.
    ASSERT_TRUE(e2e::movePointer(window, 5, 5));
    ASSERT_TRUE(e2e::movePointer(window, 40, 30));
    ASSERT_TRUE(updateUntil([this] {
        // An exact float comparison: the window is the buffer's size, so window pixels and buffer
        // pixels agree.
        return recorder.saw("mouseMoved") && recorder.events.back().mouse.x == 40.0f &&
               recorder.events.back().mouse.y == 30.0f;
    }));
    const MouseState moved = recorder.events.back().mouse;
    EXPECT_FALSE(moved.left || moved.middle || moved.right);

    // Pairs the X button number with a pointer to the MouseState flag it must set, which is read
    // through down.*button.flag.
    struct Button {
        int number;
        bool MouseState::*flag;
    };
    for (const Button button : {Button{1, &MouseState::left}, Button{2, &MouseState::middle},
                                Button{3, &MouseState::right}}) {
        recorder.events.clear();
        ASSERT_TRUE(e2e::click(button.number));
        ASSERT_TRUE(updateUntil([this] { return recorder.saw("mouseButtonUp"); }));
        const std::vector<Event> clicks = recorder.only({"mouseButtonDown", "mouseButtonUp"});
        ASSERT_EQ(clicks.size(), 2u) << "button " << button.number;
        const MouseState down = clicks[0].mouse;
        const MouseState up = clicks[1].mouse;
        EXPECT_EQ(clicks[0].kind, "mouseButtonDown");
        EXPECT_TRUE(down.*button.flag) << "button " << button.number;
        // Adding the bools counts the buttons reported down, which must be exactly the one
        // clicked.
        EXPECT_EQ(int{down.left} + down.middle + down.right, 1) << "button " << button.number;
        EXPECT_FALSE(up.left || up.middle || up.right) << "button " << button.number;
        EXPECT_EQ(down.x, 40.0f);
        EXPECT_EQ(down.y, 30.0f);
        EXPECT_EQ(up.x, 40.0f);
        EXPECT_EQ(up.y, 30.0f);
    }

    // A move with the left button held carries the flag.
    recorder.events.clear();
    // Created before the mousedown, so button 1 is released however the test ends.
    const Release release({"xdotool", "mouseup", "1"});
    ASSERT_EQ(e2e::runCommand({"xdotool", "mousedown", "1"}).status, 0);
    ASSERT_TRUE(e2e::movePointer(window, kWidth - 1, kHeight - 1));
    ASSERT_TRUE(updateUntil([this] {
        // Waits until a move reports the right-hand column, kWidth - 1 = 319.
        return recorder.saw("mouseMoved") && recorder.events.back().mouse.x == kWidth - 1;
    }));
    ASSERT_EQ(e2e::runCommand({"xdotool", "mouseup", "1"}).status, 0);
    // The last move of the drag must carry the left flag and the bottom row, 199.
    const MouseState dragged = recorder.only({"mouseMoved"}).back().mouse;
    EXPECT_TRUE(dragged.left);
    EXPECT_EQ(dragged.y, kHeight - 1.0f);
    expectHandleEverywhere();
}

TEST_F(DisplayTest, ReportsFocusLostAndGained) {
    open();
    // Without a window manager SDL takes the focus as the window appears.
    ASSERT_TRUE(e2e::focus(0));
    ASSERT_TRUE(updateUntil([this] { return recorder.saw("activated"); }));
    EXPECT_FALSE(recorder.only({"activated"}).back().active);

    recorder.events.clear();
    ASSERT_TRUE(e2e::focus(window));
    ASSERT_TRUE(updateUntil([this] { return recorder.saw("activated"); }));
    EXPECT_TRUE(recorder.only({"activated"}).back().active);
    expectHandleEverywhere();
}

TEST_F(DisplayTest, CloseEndsTheWindowAndADisplayNeverOpenedIsSafe) {
    open();
    // After close, update returns false and the window is gone at once.
    display.close();
    EXPECT_FALSE(display.isOpen());
    EXPECT_FALSE(display.update(pixels.data()));
    EXPECT_EQ(e2e::findWindow(::getpid(), kTitle, e2e::Milliseconds{0}), 0u);

    // A Display that is default-constructed and never opened reports closed, and its update
    // returns false.
    PixelToaster::Display unused;
    EXPECT_FALSE(unused.isOpen());
    EXPECT_FALSE(unused.update(pixels.data()));
}

} // namespace
