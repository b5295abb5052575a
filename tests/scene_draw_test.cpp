// The scene as pixels: a started world draws into a real 1280 by 800 image
// surface with the game's view (8 pixels to the world unit, origin at pixel
// (640, 400)), and the picture is read back: the flash on the background,
// the grid and the open border, the camera shift, the look-ahead and the
// order of the objects.

#include "Probes.h"
#include "WorldFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// ---- Background -------------------------------------------------------------

struct FlashCase {
    const char* name;
    double flashTime;
    double t;
    // The flash factor: green and blue of the background.
    double u;
};

std::ostream& operator<<(std::ostream& out, const FlashCase& c) {
    return out << c.name;
}

class BackgroundFlash : public ::testing::TestWithParam<FlashCase> {};

TEST_P(BackgroundFlash, PaintsRedFadingToWhite) {
    const FlashCase& c = GetParam();
    WorldFrame frame(kWidth, kHeight);
    GameSysProbe::flashTime(frame.world()) = c.flashTime;
    frame.draw(c.t, 0.0);

    // Mid-cell at the bottom left: no line, object or text reaches it.
    const Rgb8 p = frame.at(100, 780);
    EXPECT_EQ(p.r, 255);
    EXPECT_NEAR(p.g, 255.0 * c.u, 1.5);
    EXPECT_NEAR(p.b, 255.0 * c.u, 1.5);
    const Rgb background = GameSysProbe::background(frame.world());
    EXPECT_EQ(background.red, 1.0);
    EXPECT_NEAR(background.green, c.u, 1e-9);
    EXPECT_NEAR(background.blue, c.u, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundFlash,
                         ::testing::Values(FlashCase{"AtStart", -kInf, 0.0, 1.0},
                                           FlashCase{"NaNTimeAtStart", -kInf, kNaN, 1.0},
                                           FlashCase{"NaNTimeAfterABlow", 2.0, kNaN, 1.0},
                                           FlashCase{"AtTheFlashTime", 2.0, 2.0, 0.0},
                                           FlashCase{"HalfWay", 2.0, 2.1, 0.5},
                                           FlashCase{"Faded", 2.0, 2.2, 1.0},
                                           FlashCase{"LongAfter", 2.0, 60.0, 1.0},
                                           FlashCase{"BeforeTheFlashTime", 2.0, 1.5, 0.0},
                                           FlashCase{"FlashTimeAtInfinity", kInf, 1e300, 0.0}),
                         [](const ::testing::TestParamInfo<FlashCase>& info) {
                             return info.param.name;
                         });

// ---- Grid and border --------------------------------------------------------

// A stretch of not quite white pixels along a row or a column.
struct Run {
    // Centre in pixel coordinates along the scanned line.
    double centre;
    int darkest;
};

std::vector<Run> runsAlong(const WorldFrame& frame, bool alongRow, int line) {
    const int length = alongRow ? frame.width() : frame.height();
    std::vector<Run> runs;
    int first = -1;
    int darkest = 255;
    for (int i = 0; i <= length; ++i) {
        const int r = i == length ? 255 : (alongRow ? frame.at(i, line) : frame.at(line, i)).r;
        if (r < 250) {
            if (first < 0) {
                first = i;
                darkest = 255;
            }
            darkest = std::min(darkest, r);
        } else if (first >= 0) {
            runs.push_back(Run{(first + i) / 2.0, darkest});
            first = -1;
        }
    }
    return runs;
}

// What one scan finds: grey grid lines and black border lines by their world
// coordinate, and how dark each border line is.
struct Lines {
    std::set<int> grid;
    std::set<int> border;
    std::vector<std::pair<int, int>> borderDarkness;
};

// Scans across the arena with the camera at three places, so that all of
// it passes through the window: vertical lines along pixel row 340 (world
// y 7.5, between two horizontal lines), horizontal lines along pixel column
// 700 (world x 7.5).
Lines scanArena(bool vertical) {
    Lines lines;
    for (double offset : {-50.0, 0.0, 50.0}) {
        WorldFrame frame(kWidth, kHeight);
        GameSysProbe::state(frame.world()) = GameState::Playing;
        frame.clearObjects();
        GameSysProbe::camera(frame.world()) = vertical ? cpv(offset, 0.0) : cpv(0.0, offset);
        frame.draw(0.0, 0.0);
        for (const Run& run : runsAlong(frame, vertical, vertical ? 340 : 700)) {
            const double world = vertical ? (run.centre - 640.0) / 8.0 + offset
                                          : (400.0 - run.centre) / 8.0 + offset;
            const int at = static_cast<int>(std::lround(world));
            EXPECT_NEAR(world, at, 0.2) << "a line off the world grid";
            if (run.darkest >= 150) {
                // Grey 0.7, 0.1 units wide: 0.4 of each of two pixels.
                EXPECT_NEAR(run.darkest, 224, 3) << "grid line at " << at;
                lines.grid.insert(at);
            } else {
                lines.border.insert(at);
                lines.borderDarkness.emplace_back(at, run.darkest);
            }
        }
    }
    return lines;
}

std::set<int> every15(int from, int to) {
    std::set<int> values;
    for (int v = from; v <= to; v += 15) {
        values.insert(v);
    }
    return values;
}

// The darkest pixel of the border line at coordinate at, over every scan.
int borderDarkness(const Lines& lines, int at) {
    int darkest = 255;
    for (const auto& [where, value] : lines.borderDarkness) {
        if (where == at) {
            darkest = std::min(darkest, value);
        }
    }
    return darkest;
}

TEST(Grid, VerticalLinesFromTheLeftEdgeUpToButNotIncludingTheRight) {
    const Lines lines = scanArena(true);
    // The line at -105 lies under the left border, so only -90..90 show grey.
    EXPECT_EQ(lines.grid, every15(-90, 90));
    EXPECT_EQ(lines.border, (std::set<int>{-105, 105}));
    // A grid line under the border shows as a slightly darker edge: there is
    // one at the left edge and none at the right.
    const int left = borderDarkness(lines, -105);
    const int right = borderDarkness(lines, 105);
    EXPECT_LT(left, right - 2) << "left " << left << ", right " << right;
    // Black 0.2 units wide over white: 0.8 of each of the two pixels it straddles.
    EXPECT_NEAR(right, 51, 3);
}

TEST(Grid, HorizontalLinesFromTheBottomEdgeUpToButNotIncludingTheTop) {
    const Lines lines = scanArena(false);
    EXPECT_EQ(lines.grid, every15(-75, 75));
    EXPECT_EQ(lines.border, (std::set<int>{-90, 90}));
    const int bottom = borderDarkness(lines, -90);
    const int top = borderDarkness(lines, 90);
    EXPECT_LT(bottom, top - 2) << "bottom " << bottom << ", top " << top;
    EXPECT_NEAR(top, 51, 3);
}

// The border starts and ends at the top-left corner without closing: the
// two line ends leave the corner's outer square bare, where the other three
// corners have a mitred join.
TEST(Border, OpenAtTheTopLeftCornerOnly) {
    struct Corner {
        const char* name;
        double x;
        double y;
        int outX; // -1 left, +1 right
        int outY; // +1 top, -1 bottom
        bool bare;
    };
    const Corner corners[] = {
        {"top left", -105.0, 90.0, -1, 1, true},
        {"bottom left", -105.0, -90.0, -1, -1, false},
        {"bottom right", 105.0, -90.0, 1, -1, false},
        {"top right", 105.0, 90.0, 1, 1, false},
    };
    for (const Corner& c : corners) {
        WorldFrame frame(kWidth, kHeight);
        frame.clearObjects();
        GameSysProbe::state(frame.world()) = GameState::Playing;
        // The corner 320 pixels to the side of the window centre and 200 up or down.
        GameSysProbe::camera(frame.world()) = cpv(c.x - c.outX * 40.0, c.y - c.outY * 25.0);
        frame.draw(0.0, 0.0);
        const int col = 640 + c.outX * 320;
        const int row = 400 - c.outY * 200;
        const int outer = frame.at(c.outX < 0 ? col - 1 : col, c.outY > 0 ? row - 1 : row).r;
        const int inner = frame.at(c.outX < 0 ? col : col - 1, c.outY > 0 ? row : row - 1).r;
        EXPECT_LT(inner, 128) << c.name << ": the border passes the corner";
        if (c.bare) {
            EXPECT_EQ(outer, 255) << c.name;
        } else {
            EXPECT_LT(outer, 128) << c.name;
        }
    }
}

// ---- Camera -----------------------------------------------------------------

TEST(Camera, ShiftsTheWholeSceneByMinusItsOffset) {
    // The title screen: disc, hammer, link, ten enemies, grid and the title
    // texts, which keep their world points too.
    WorldFrame frame(kWidth, kHeight);
    frame.draw(0.0, 0.0);
    const std::vector<std::uint32_t> still = frame.pixels();

    // The scene moves by (-5, 2.5) units: 40 pixels left and 20 up.
    GameSysProbe::camera(frame.world()) = cpv(5.0, -2.5);
    frame.draw(0.0, 0.0);
    const std::vector<std::uint32_t> moved = frame.pixels();

    int shiftedOff = 0;
    int unshiftedOff = 0;
    for (int y = 0; y + 20 < kHeight; ++y) {
        for (int x = 0; x + 40 < kWidth; ++x) {
            const std::uint32_t now = moved[static_cast<std::size_t>(y) * kWidth + x];
            const std::uint32_t before = still[static_cast<std::size_t>(y + 20) * kWidth + x + 40];
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(static_cast<int>((now >> shift) & 0xff) -
                             static_cast<int>((before >> shift) & 0xff)) > 1) {
                    ++shiftedOff;
                    break;
                }
            }
            unshiftedOff += now != still[static_cast<std::size_t>(y) * kWidth + x];
        }
    }
    EXPECT_EQ(shiftedOff, 0);
    EXPECT_GT(unshiftedOff, 10000) << "the frames hardly differ: nothing was drawn";
}

// ---- Objects ----------------------------------------------------------------

// The pixel box of a world rectangle (camera at the origin).
struct Region {
    int x0;
    int y0;
    int x1;
    int y1;
};

Region regionOf(const WorldFrame& frame, double left, double bottom, double right, double top) {
    double x0 = left, y0 = top, x1 = right, y1 = bottom;
    frame.toPixel(x0, y0);
    frame.toPixel(x1, y1);
    return Region{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                  static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1))};
}

InkBox inkIn(const WorldFrame& frame, const Region& r) {
    return frame.ink(r.x0, r.y0, r.x1, r.y1);
}

// Disc, hammer and an enemy moving right at 100 units per second: a look-
// ahead of 0.01 s draws each one, and the link between disc and hammer, one
// unit (8 pixels) further right; with none, each sits on its body.
TEST(LookAhead, MovingBodiesAndTheLinkAreDrawnWhereTheyWillBe) {
    WorldFrame frame(kWidth, kHeight);
    GameSysProbe::state(frame.world()) = GameState::Playing;
    frame.clearObjects();
    const cpVect v = cpv(100.0, 0.0);
    // The hammer hangs below the disc; the link runs between the two.
    frame.place(0, cpv(37.5, -12.5), v);
    frame.place(1, cpv(37.5, -22.5), v);
    frame.place(2, cpv(-37.5, -22.5), v);

    // Split between the disc (down to -16.5) and the hammer (from -19 on);
    // the bit of link in each region is narrower than the body.
    const Region disc = regionOf(frame, 25.0, -17.25, 55.0, -5.0);
    const Region hammer = regionOf(frame, 25.0, -32.0, 55.0, -17.75);
    const Region enemy = regionOf(frame, -52.0, -32.0, -22.0, -13.0);
    const Region link = regionOf(frame, 25.0, -17.5 - 1.0 / 8.0, 55.0, -17.5);

    frame.draw(0.0, 0.0);
    const InkBox discNow = inkIn(frame, disc);
    const InkBox hammerNow = inkIn(frame, hammer);
    const InkBox enemyNow = inkIn(frame, enemy);
    const InkBox linkNow = inkIn(frame, link);
    ASSERT_FALSE(discNow.empty() || hammerNow.empty() || enemyNow.empty() || linkNow.empty());

    // Pixel positions: x 640 + 8x, y 400 - 8y. The link's ends sit inside
    // the disc's and the hammer's columns, so it lengthens their boxes only
    // towards each other.
    EXPECT_NEAR(discNow.centreX(), 940.0, 1.0);
    EXPECT_NEAR(discNow.width(), 64.0, 1.0);
    EXPECT_NEAR(discNow.top, 468.0, 1.0); // y -8.5
    EXPECT_NEAR(hammerNow.centreX(), 940.0, 1.0);
    EXPECT_NEAR(hammerNow.width(), 56.0, 1.0);
    EXPECT_NEAR(hammerNow.bottom + 1, 608.0, 1.0); // y -26
    EXPECT_NEAR(enemyNow.centreX(), 340.0, 1.0);
    EXPECT_NEAR(enemyNow.centreY(), 580.0, 1.0);
    EXPECT_NEAR(enemyNow.width(), 64.0, 1.0);
    EXPECT_NEAR(linkNow.centreX(), 940.0, 1.0);
    EXPECT_NEAR(linkNow.width(), 8.0, 1.0);

    frame.draw(0.0, 0.01);
    const struct {
        const char* name;
        InkBox before;
        InkBox after;
    } moved[] = {
        {"disc", discNow, inkIn(frame, disc)},
        {"hammer", hammerNow, inkIn(frame, hammer)},
        {"enemy", enemyNow, inkIn(frame, enemy)},
        {"link", linkNow, inkIn(frame, link)},
    };
    for (const auto& c : moved) {
        EXPECT_EQ(c.after.left, c.before.left + 8) << c.name;
        EXPECT_EQ(c.after.right, c.before.right + 8) << c.name;
        EXPECT_EQ(c.after.top, c.before.top) << c.name;
        EXPECT_EQ(c.after.bottom, c.before.bottom) << c.name;
    }
}

TEST(LookAhead, TurningBodiesAreDrawnTurnedFurther) {
    WorldFrame frame(kWidth, kHeight);
    GameSysProbe::state(frame.world()) = GameState::Playing;
    frame.clearObjects();
    // An eighth of a turn in 0.01 s: the 8-unit square stands on a corner.
    frame.place(2, cpv(-37.5, -22.5), cpvzero, 0.0, 25.0 * kPi);
    const Region enemy = regionOf(frame, -52.0, -37.0, -23.0, -8.0);

    frame.draw(0.0, 0.0);
    const InkBox square = inkIn(frame, enemy);
    frame.draw(0.0, 0.01);
    const InkBox diamond = inkIn(frame, enemy);

    EXPECT_NEAR(square.width(), 64.0, 1.0);
    EXPECT_NEAR(square.height(), 64.0, 1.0);
    // The sharp tips lose a pixel or so each to the threshold.
    EXPECT_NEAR(diamond.width(), 64.0 * std::sqrt(2.0), 3.0);
    EXPECT_NEAR(diamond.height(), 64.0 * std::sqrt(2.0), 3.0);
    EXPECT_NEAR(diamond.centreX(), square.centreX(), 1.0);
    EXPECT_NEAR(diamond.centreY(), square.centreY(), 1.0);
}

// Enemies come after the disc in the array and so lie over it. Black over
// black looks the same either way; the dead disc's translucent grey does
// not: the enemy's 0.6 black over the grey over white leaves 86, the grey
// over the enemy's stroke would leave 92.
TEST(ObjectOrder, EnemiesAreDrawnOverTheDisc) {
    WorldFrame frame(kWidth, kHeight);
    GameSysProbe::state(frame.world()) = GameState::Playing;
    frame.clearObjects();
    GameObjectProbe::health(*GameSysProbe::objects(frame.world())[0]) = 0.0;
    frame.place(0, cpv(37.5, -22.5));
    frame.place(1, cpv(37.5, -34.5));
    frame.place(2, cpv(37.5, -22.5));
    frame.draw(0.0, 0.0);

    // 3.25 units right of the centre (pixel 940, 580): inside the disc and
    // in the middle of the enemy's right-hand stroke (2.5 to 4 units out).
    const int x = 940 + 26;
    const int y = 580;
    EXPECT_NEAR(frame.at(x, y).r, 86, 2);
    // The disc alone, left of the enemy's stroke but inside the square.
    EXPECT_NEAR(frame.at(940 - 8, y).r, 214, 2);
}

} // namespace
