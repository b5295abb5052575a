// The world record before any physics exists: what the constructor leaves,
// how it refuses a view it cannot invert, and what destruction touches.

#include "GameSys.h"
#include "PhysicsSpy.h"
#include "Probes.h"

#include <cairomm/matrix.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// The shell's view of the default 1280 by 800 window: 8 pixels per unit,
// y up, the origin at the window's centre.
const Cairo::Matrix kDefaultView(8.0, 0.0, 0.0, -8.0, 640.0, 400.0);

// Compares with exact equality, so every expected entry must be a value the matrix code reaches
// exactly; the cases below use powers of two or whole numbers that stay exact.
void expectMatrix(const Cairo::Matrix& m, double xx, double yx, double xy, double yy, double x0,
                  double y0) {
    EXPECT_EQ(m.xx, xx);
    EXPECT_EQ(m.yx, yx);
    EXPECT_EQ(m.xy, xy);
    EXPECT_EQ(m.yy, yy);
    EXPECT_EQ(m.x0, x0);
    EXPECT_EQ(m.y0, y0);
}

// Checks every field the constructor sets, before start has been called.
TEST(WorldRecord, DefaultWindowAfterConstruction) {
    GameSys world(1280, 800, kDefaultView);

    expectMatrix(GameSysProbe::view(world), 8, 0, 0, -8, 640, 400);
    // The inverse of x' = 8x + 640, y' = -8y + 400 is x = x'/8 - 80, y = -y'/8 + 50, which gives
    // these six numbers, all exact in binary.
    expectMatrix(GameSysProbe::inverseView(world), 0.125, 0, 0, -0.125, -80, 50);

    const PixelToaster::MouseState& mouse = GameSysProbe::mouse(world);
    EXPECT_EQ(mouse.x, 640.0f);
    EXPECT_EQ(mouse.y, 400.0f);
    // Centre pixel (640, 400) through the inverse: 640 * 0.125 - 80 = 0 and 400 * -0.125 + 50 = 0,
    // so the mouse starts over the world origin.
    double x = mouse.x;
    double y = mouse.y;
    GameSysProbe::inverseView(world).transform_point(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);

    EXPECT_EQ(GameSysProbe::time(world), 0.0);
    const Rgb& background = GameSysProbe::background(world);
    EXPECT_EQ(background.red, 1.0);
    EXPECT_EQ(background.green, 1.0);
    EXPECT_EQ(background.blue, 1.0);
    EXPECT_EQ(GameSysProbe::camera(world).x, 0.0);
    EXPECT_EQ(GameSysProbe::camera(world).y, 0.0);
    const cpBB& arena = GameSysProbe::arena(world);
    EXPECT_EQ(arena.l, -105.0);
    EXPECT_EQ(arena.b, -90.0);
    EXPECT_EQ(arena.r, 105.0);
    EXPECT_EQ(arena.t, 90.0);
    EXPECT_EQ(GameSysProbe::flashTime(world), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(GameSysProbe::score(world), 0u);
    EXPECT_EQ(GameSysProbe::state(world), GameState::Title);
    EXPECT_TRUE(GameSysProbe::objects(world).empty());
    // Capacity, not just size: a reserve in the constructor would make this non-zero.
    EXPECT_EQ(GameSysProbe::objects(world).capacity(), 0u) << "the constructor allocates nothing";
}

// One window: its pixel size, the view made for it, and the mouse position the constructor is
// expected to pick.
struct WindowCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    Cairo::Matrix view;
    float mouseX;
    float mouseY;
};

// Gives gtest the case name to print, in place of a raw byte dump of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class WorldRecordWindow : public ::testing::TestWithParam<WindowCase> {};

// The mouse starts at the window centre in whole pixels, the halves
// truncated; the views are those the shell makes for each window.
TEST_P(WorldRecordWindow, MouseStartsAtTheTruncatedCentre) {
    const WindowCase& c = GetParam();
    GameSys world(c.width, c.height, c.view);
    EXPECT_EQ(GameSysProbe::mouse(world).x, c.mouseX);
    EXPECT_EQ(GameSysProbe::mouse(world).y, c.mouseY);

    // The stored inverse really undoes the view.
    double x = 12.5;
    double y = -7.25;
    GameSysProbe::view(world).transform_point(x, y);
    GameSysProbe::inverseView(world).transform_point(x, y);
    EXPECT_NEAR(x, 12.5, 1e-12);
    EXPECT_NEAR(y, -7.25, 1e-12);
}

// The mouse comes from the pixel size and not from the view: for 1280 by 801 the view's centre is
// 400.5 but the mouse y is 400, and 301 / 2 = 150.5 becomes 150.
INSTANTIATE_TEST_SUITE_P(
    Windows, WorldRecordWindow,
    ::testing::Values(
        WindowCase{"w301h301", 301, 301, Cairo::Matrix(3.01, 0, 0, -3.01, 150.5, 150.5), 150.0f,
                   150.0f},
        WindowCase{"w300h300", 300, 300, Cairo::Matrix(3, 0, 0, -3, 150, 150), 150.0f, 150.0f},
        WindowCase{"w800h1280", 800, 1280, Cairo::Matrix(8, 0, 0, -8, 400, 640), 400.0f, 640.0f},
        WindowCase{"w1281h800", 1281, 800, Cairo::Matrix(8, 0, 0, -8, 640, 400), 640.0f, 400.0f},
        WindowCase{"w1280h801", 1280, 801, Cairo::Matrix(8.01, 0, 0, -8.01, 639.5, 400.5), 640.0f,
                   400.0f}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A view whose determinant xx * yy - yx * xy is zero, so it has no inverse.
struct SingularCase {
    const char* name;
    Cairo::Matrix view;
};

void PrintTo(const SingularCase& c, std::ostream* os) {
    *os << c.name;
}

class WorldRecordSingularView : public ::testing::TestWithParam<SingularCase> {};

// The recording starts before construction, so any physics call made before the throw would be
// caught.
TEST_P(WorldRecordSingularView, ConstructionFailsAndTouchesNoPhysics) {
    physics_spy::Recording recording;
    std::unique_ptr<GameSys> world;
    try {
        // If the constructor throws, make_unique never assigns, so world stays null.
        world = std::make_unique<GameSys>(1280, 800, GetParam().view);
        ADD_FAILURE() << "a singular view was accepted";
    } catch (const Cairo::logic_error& error) {
        EXPECT_EQ(error.get_status_code(), CAIRO_STATUS_INVALID_MATRIX);
        EXPECT_EQ(std::string(error.what()), "invalid matrix (not invertible)");
    }
    EXPECT_EQ(world, nullptr);
    // The view is checked before any physics object exists, so a failed construction leaves
    // nothing to free.
    EXPECT_TRUE(recording.calls().empty());
}

// For shearedFlat the determinant is 2 * 2 - 1 * 4 = 0; in the other three cases a zero on the
// diagonal with zero off-diagonals does the same.
INSTANTIATE_TEST_SUITE_P(
    Views, WorldRecordSingularView,
    ::testing::Values(SingularCase{"allZero", Cairo::Matrix(0, 0, 0, 0, 0, 0)},
                      SingularCase{"xxZero", Cairo::Matrix(0, 0, 0, -8, 640, 400)},
                      SingularCase{"yyZero", Cairo::Matrix(8, 0, 0, 0, 640, 400)},
                      // Columns in proportion: a shear that squashes the plane onto a line.
                      SingularCase{"shearedFlat", Cairo::Matrix(2, 1, 4, 2, 640, 400)}),
    [](const ::testing::TestParamInfo<SingularCase>& info) {
        return std::string(info.param.name);
    });

// The first world is destroyed before the second is built, so equal draws show the engine is
// seeded the same way by every construction, not carried over between worlds.
TEST(WorldRecord, TwoWorldsDrawTheSameSequence) {
    constexpr int kDraws = 1000;
    std::vector<std::uint64_t> first;
    {
        GameSys world(1280, 800, kDefaultView);
        for (int i = 0; i < kDraws; ++i) {
            first.push_back(GameSysProbe::random(world)());
        }
    }
    GameSys world(1280, 800, kDefaultView);
    std::vector<std::uint64_t> second;
    for (int i = 0; i < kDraws; ++i) {
        second.push_back(GameSysProbe::random(world)());
    }
    EXPECT_EQ(first, second);
}

// MT19937-64 seeded with 5489 by its standard initialisation: its 10000th
// output is the one the C++ standard names for a default engine.
TEST(WorldRecord, EngineIsTheStandardOneSeeded5489) {
    GameSys world(1280, 800, kDefaultView);
    std::mt19937_64& engine = GameSysProbe::random(world);
    EXPECT_EQ(engine(), 14514284786278117030ull);
    // One draw plus 9998 discarded is 9999, so the next call returns the 10000th output.
    engine.discard(9998);
    EXPECT_EQ(engine(), 9981545732273789042ull);
}

// The recording starts after construction, so only the destructor's calls are seen.
TEST(WorldRecord, DestroyingAnUnstartedWorldTouchesNoPhysics) {
    auto world = std::make_unique<GameSys>(1280, 800, kDefaultView);
    physics_spy::Recording recording;
    world.reset();
    EXPECT_TRUE(recording.calls().empty());
}

TEST(WorldRecord, DestroyingAStoppedWorldTouchesNoPhysics) {
    auto world = std::make_unique<GameSys>(1280, 800, kDefaultView);
    world->start();
    // Weak pointers show that stop actually destroyed the objects rather than only dropping them
    // from the array.
    std::vector<std::weak_ptr<GameObject>> objects;
    for (const auto& object : GameSysProbe::objects(*world)) {
        objects.push_back(object);
    }
    ASSERT_EQ(objects.size(), 12u);
    {
        physics_spy::Recording recording;
        world->stop();
        EXPECT_FALSE(recording.calls().empty()) << "the spy sees the teardown";
    }
    EXPECT_TRUE(GameSysProbe::objects(*world).empty());
    for (const auto& object : objects) {
        EXPECT_TRUE(object.expired());
    }

    // A second recording, opened after stop: a destructor that freed anything again would show up
    // here.
    physics_spy::Recording recording;
    world.reset();
    EXPECT_TRUE(recording.calls().empty());
}

} // namespace
