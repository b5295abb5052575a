// The game as a player sees it in a 1280 by 800 window: the title texts
// where they belong, the score in their place once space is released, the
// disc under the pointer, and the red flash when an enemy strikes the disc.
// Everything is read from the window's pixels.

#include "Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Milliseconds;
using e2e::Screenshot;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kCentreX = kWidth / 2;
constexpr int kCentreY = kHeight / 2;
// 8 pixels to the world unit at this size.
constexpr int kDiscRadius = 32;
constexpr double kPi = 3.141592653589793;

// Text and the player's objects are opaque black. An enemy outline is black
// at alpha 0.6, so only several outlines over each other come near this, and
// the grid never does.
bool isInk(e2e::Rgb p) {
    return p.r <= 8 && p.g <= 8 && p.b <= 8;
}

// The background while a blow on the disc shows: full red fading to white.
bool isFlash(e2e::Rgb p) {
    return p.r >= 250 && p.g <= 200 && p.b <= 200;
}

bool isWhite(e2e::Rgb p) {
    return p.r == 255 && p.g == 255 && p.b == 255;
}

// An enemy outline alone on the white background.
bool isEnemyGrey(e2e::Rgb p) {
    return p.r >= 80 && p.r <= 125 && p.g == p.r && p.b == p.r;
}

// Off every grid line while the camera is at rest, and far from the texts.
constexpr int kCornerX = 2;
constexpr int kCornerY = 2;

struct Box {
    int left = kWidth;
    int top = kHeight;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left; }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

std::ostream& operator<<(std::ostream& os, const Box& box) {
    if (box.empty()) {
        return os << "no ink";
    }
    return os << "ink box x " << box.left << ".." << box.right << ", y " << box.top << ".."
              << box.bottom;
}

// The box of the ink in rows [top, bottom), columns [left, right), leaving
// out the columns [skipLeft, skipRight).
Box inkBox(const Screenshot& shot, int top, int bottom, int left = 0, int right = kWidth,
           int skipLeft = 0, int skipRight = 0) {
    Box box;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if ((x < skipLeft || x >= skipRight) && isInk(shot.at(x, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

struct Point {
    double x;
    double y;
};

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

// The disc's centre: ink all round at just inside its radius and hardly any
// just outside (only where the link leaves it). The hammer's square fails
// the first ring, text strokes and the link are too thin for it.
std::optional<Point> findDisc(const Screenshot& shot) {
    constexpr int kSamples = 32;
    constexpr double kInner = kDiscRadius - 3;
    constexpr double kOuter = kDiscRadius + 4;
    constexpr int kMargin = kDiscRadius + 6;
    const auto inkAround = [&shot](int cx, int cy, double radius) {
        int count = 0;
        for (int i = 0; i < kSamples; ++i) {
            const double angle = 2 * kPi * i / kSamples;
            const int x = static_cast<int>(std::lround(cx + radius * std::cos(angle)));
            const int y = static_cast<int>(std::lround(cy + radius * std::sin(angle)));
            count += isInk(shot.at(x, y)) ? 1 : 0;
        }
        return count;
    };
    double sumX = 0;
    double sumY = 0;
    int found = 0;
    for (int y = kMargin; y < shot.height - kMargin; ++y) {
        for (int x = kMargin; x < shot.width - kMargin; ++x) {
            if (isInk(shot.at(x, y)) && inkAround(x, y, kInner) >= kSamples - 1 &&
                inkAround(x, y, kOuter) <= 4) {
                sumX += x;
                sumY += y;
                ++found;
            }
        }
    }
    if (found == 0) {
        return std::nullopt;
    }
    return Point{sumX / found, sumY / found};
}

// The program started with the pointer on its window's centre, where the
// disc starts too: the camera stays put, so the scene is where it is drawn
// at the origin.
class Game {
public:
    Game() {
        // The window opens centred on the screen; a pointer elsewhere over
        // it would pull the disc away before the first move reaches it.
        const e2e::CommandResult screen = e2e::runCommand({"xdotool", "getdisplaygeometry"});
        std::istringstream size(screen.out);
        int width = 0;
        int height = 0;
        size >> width >> height;
        e2e::runCommand(
            {"xdotool", "mousemove", std::to_string(width / 2), std::to_string(height / 2)});
        m_program = std::make_unique<e2e::Program>(e2e::blorvenPath(), std::vector<std::string>{});
        m_window = m_program->waitForWindow();
        if (m_window != 0) {
            e2e::movePointer(m_window, kCentreX, kCentreY);
            // A drawn frame: the frame loop runs and reads the window's
            // input from now on.
            const Screenshot first = waitFor(Milliseconds{5000}, [](const Screenshot& s) {
                return isWhite(s.at(kCornerX, kCornerY));
            });
            m_drawn = !first.empty() && isWhite(first.at(kCornerX, kCornerY));
        }
    }

    // The window, or 0 when none showed a frame.
    unsigned long window() const { return m_drawn ? m_window : 0; }
    e2e::Program& program() { return *m_program; }
    Screenshot shot() const { return e2e::screenshot(m_window); }

    // Takes pictures until one passes the test or the time is up; the last
    // picture taken either way.
    template <typename Test> Screenshot waitFor(Milliseconds timeout, Test test) const {
        const auto deadline = Clock::now() + timeout;
        Screenshot picture;
        do {
            picture = shot();
            if (!picture.empty() && test(picture)) {
                break;
            }
        } while (Clock::now() < deadline);
        return picture;
    }

    // Releases space and waits for the score to replace the title.
    Screenshot startPlaying() const {
        e2e::focus(m_window);
        e2e::pressKey(m_window, "space");
        return waitFor(Milliseconds{3000}, [](const Screenshot& s) { return scoreShown(s); });
    }

    static Box scoreBox(const Screenshot& shot) { return inkBox(shot, 0, 120, 0, 600); }
    static bool scoreShown(const Screenshot& shot) {
        const Box box = scoreBox(shot);
        return !box.empty() && std::abs(box.left - 20) <= 2 && std::abs(box.top - 20) <= 2;
    }

private:
    std::unique_ptr<e2e::Program> m_program;
    unsigned long m_window = 0;
    bool m_drawn = false;
};

// Every case starts its own program; it fails at once without a drawn window.
class GameTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(game.window(), 0u)
            << "no window with a frame; stderr: " << game.program().standardError();
    }

    Game game;
};
using TitleScreen = GameTest;
using Playing = GameTest;

// Where a title row's ink is measured. The title enemies crowd the disc and
// the hammer at the centre and sometimes lie over each other; the rows
// above and below are clear of them, and the big title's height is read
// from its letters away from the middle (its round O rises and sinks alike,
// so the centre holds).
struct TitleRow {
    const char* text;
    int top;
    int bottom;
    int skipLeft;
    int skipRight;
    double centreX;
    double centreY;
};

constexpr TitleRow kTitleRows[] = {
    {"Press SPACE to start", 90, 235, 0, 0, 640, 160},
    {"BLORVEN", 280, 520, 520, 760, 640, 400},
    {"Ysa Brell & Tolvar Mirk", 560, 720, 0, 0, 640, 640},
};
constexpr double kTextTolerance = 3;
// The columns of the disc and the hammer below it, at rest at the centre.
constexpr int kPlayerLeft = kCentreX - 2 * kDiscRadius;
constexpr int kPlayerRight = kCentreX + 2 * kDiscRadius;

// The ink box of a row: across the whole band for its width, and without
// the skipped columns for its height.
Box titleRowBox(const Screenshot& shot, const TitleRow& row) {
    const Box wide = inkBox(shot, row.top, row.bottom);
    const Box tall = inkBox(shot, row.top, row.bottom, 0, kWidth, row.skipLeft, row.skipRight);
    Box box;
    if (!wide.empty() && !tall.empty()) {
        box = Box{wide.left, tall.top, wide.right, tall.bottom};
    }
    return box;
}

TEST_F(TitleScreen, ShowsItsThreeTextsCentredWhereTheyBelong) {
    // Time for the disc and the enemies to settle under the still pointer.
    std::this_thread::sleep_for(Milliseconds{1000});
    const Screenshot shot = game.shot();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    for (const TitleRow& row : kTitleRows) {
        SCOPED_TRACE(row.text);
        const Box box = titleRowBox(shot, row);
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.centreX(), row.centreX, kTextTolerance) << box;
        EXPECT_NEAR(box.centreY(), row.centreY, kTextTolerance) << box;
    }
    // The big title spans most of the window.
    const Box title = titleRowBox(shot, kTitleRows[1]);
    EXPECT_GT(title.right - title.left, 900) << title;
    EXPECT_TRUE(Game::scoreBox(shot).empty()) << "a score on the title: " << Game::scoreBox(shot);
}

TEST_F(TitleScreen, EnemiesCrowdingTheDiscFlashNothing) {
    const Screenshot last = game.waitFor(
        Milliseconds{2500}, [](const Screenshot& s) { return !isWhite(s.at(kCornerX, kCornerY)); });
    ASSERT_FALSE(last.empty());
    const e2e::Rgb corner = last.at(kCornerX, kCornerY);
    EXPECT_TRUE(isWhite(corner)) << "background (" << int(corner.r) << ", " << int(corner.g) << ", "
                                 << int(corner.b) << ")";
    // The title enemies were there all along, on and around the disc.
    int grey = 0;
    for (int y = kCentreY - 160; y < kCentreY + 160; ++y) {
        for (int x = kCentreX - 240; x < kCentreX + 240; ++x) {
            grey += isEnemyGrey(last.at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 2000);
}

TEST_F(Playing, ReleasingSpaceShowsTheScoreAtTheTopLeftInPlaceOfTheTitle) {
    const Screenshot first = game.startPlaying();
    ASSERT_TRUE(Game::scoreShown(first)) << Game::scoreBox(first);
    // The killed title enemies fall and fade for a second, then are gone.
    std::this_thread::sleep_for(Milliseconds{1500});
    const Screenshot shot = game.shot();

    const Box score = Game::scoreBox(shot);
    EXPECT_NEAR(score.left, 20, 2) << score;
    EXPECT_NEAR(score.top, 20, 2) << score;
    // "00000000" at 7 units: eight digits wide, one line high.
    EXPECT_GT(score.right - score.left, 200) << score;
    EXPECT_LT(score.bottom, 20 + 56) << score;
    // Only the disc, the link and the hammer are left in the middle.
    for (const TitleRow& row : kTitleRows) {
        SCOPED_TRACE(row.text);
        const Box rest = inkBox(shot, row.top, row.bottom, 0, kWidth, kPlayerLeft, kPlayerRight);
        EXPECT_TRUE(rest.empty()) << rest;
    }
    EXPECT_TRUE(isWhite(shot.at(kCornerX, kCornerY)));
}

struct PointerMove {
    int x;
    int y;
};

TEST_F(Playing, TheDiscFollowsThePointer) {
    ASSERT_TRUE(Game::scoreShown(game.startPlaying()));
    // Wait for the title enemies to go, so that nothing lies over the disc.
    std::this_thread::sleep_for(Milliseconds{1200});
    const std::optional<Point> start = findDisc(game.shot());
    ASSERT_TRUE(start.has_value());
    EXPECT_NEAR(start->x, kCentreX, 3) << *start;
    EXPECT_NEAR(start->y, kCentreY, 3) << *start;

    // Both inside the camera's dead zone, a quarter of the window each way.
    constexpr PointerMove kMoves[] = {{kCentreX + 150, kCentreY}, {kCentreX - 120, kCentreY + 100}};
    for (const PointerMove& move : kMoves) {
        SCOPED_TRACE("pointer at (" + std::to_string(move.x) + ", " + std::to_string(move.y) + ")");
        ASSERT_TRUE(e2e::movePointer(game.window(), move.x, move.y));
        std::optional<Point> disc;
        const auto near = [&](const Screenshot& s) {
            disc = findDisc(s);
            return disc && std::abs(disc->x - move.x) <= 3 && std::abs(disc->y - move.y) <= 3;
        };
        game.waitFor(Milliseconds{3000}, near);
        ASSERT_TRUE(disc.has_value());
        EXPECT_NEAR(disc->x, move.x, 3) << *disc;
        EXPECT_NEAR(disc->y, move.y, 3) << *disc;
    }
}

TEST_F(Playing, AnEnemyStrikingTheDiscFlashesTheBackgroundRed) {
    ASSERT_TRUE(Game::scoreShown(game.startPlaying()));
    // With the disc kept still the game is the same every run: the first
    // enemy comes some seconds after the title enemies have gone, chases the
    // disc and strikes it. The flash lasts a quarter of a second.
    const Screenshot flash = game.waitFor(
        Milliseconds{25000}, [](const Screenshot& s) { return isFlash(s.at(kCornerX, kCornerY)); });
    ASSERT_FALSE(flash.empty());
    ASSERT_TRUE(isFlash(flash.at(kCornerX, kCornerY))) << "no red background in 25 s";
    // The whole background is red, under the grid and the objects.
    for (const auto& [x, y] :
         {std::pair{kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}}) {
        EXPECT_TRUE(isFlash(flash.at(x, y))) << "at (" << x << ", " << y << ")";
    }
    // It fades back to white.
    const Screenshot after = game.waitFor(
        Milliseconds{1000}, [](const Screenshot& s) { return isWhite(s.at(kCornerX, kCornerY)); });
    EXPECT_TRUE(isWhite(after.at(kCornerX, kCornerY)));
}

} // namespace
