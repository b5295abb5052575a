// The world-to-screen transform as the shell sets it on a real context:
// the matrix read back and where three world points land, for square,
// landscape, portrait and odd-margin windows.

#include "ViewTransform.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Point {
    double x;
    double y;
};

struct Window {
    int width;
    int height;
    double xx, yx, xy, yy, x0, y0;
    Point origin;    // world (0, 0)
    Point topRight;  // world (50, 50)
    Point lowerLeft; // world (-50, -50)
};

std::ostream& operator<<(std::ostream& out, const Window& w) {
    return out << w.width << "x" << w.height;
}

const Window kWindows[] = {
    {1280, 800, 8, 0, 0, -8, 640, 400, {640, 400}, {1040, 0}, {240, 800}},
    {800, 1280, 8, 0, 0, -8, 400, 640, {400, 640}, {800, 240}, {0, 1040}},
    {300, 300, 3, 0, 0, -3, 150, 150, {150, 150}, {300, 0}, {0, 300}},
    {1281, 800, 8, 0, 0, -8, 640, 400, {640, 400}, {1040, 0}, {240, 800}},
    {1280, 801, 8.01, 0, 0, -8.01, 639.5, 400.5, {639.5, 400.5}, {1040, 0}, {239, 801}},
};

// Products of decimal scales are not exact in binary; a pixel's billionth
// is far below anything that shows.
constexpr double kTolerance = 1e-9;

class ViewTransformTest : public testing::TestWithParam<Window> {};

TEST_P(ViewTransformTest, MatrixAndWorldPoints) {
    const Window& w = GetParam();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w.width, w.height);
    auto context = Cairo::Context::create(surface);

    applyViewTransform(context, w.width, w.height);

    Cairo::Matrix m;
    context->get_matrix(m);
    EXPECT_NEAR(m.xx, w.xx, kTolerance);
    EXPECT_NEAR(m.yx, w.yx, kTolerance);
    EXPECT_NEAR(m.xy, w.xy, kTolerance);
    EXPECT_NEAR(m.yy, w.yy, kTolerance);
    EXPECT_NEAR(m.x0, w.x0, kTolerance);
    EXPECT_NEAR(m.y0, w.y0, kTolerance);

    const Point world[] = {{0, 0}, {50, 50}, {-50, -50}};
    const Point pixel[] = {w.origin, w.topRight, w.lowerLeft};
    for (int i = 0; i < 3; ++i) {
        double x = world[i].x;
        double y = world[i].y;
        context->user_to_device(x, y);
        EXPECT_NEAR(x, pixel[i].x, kTolerance)
            << "world (" << world[i].x << ", " << world[i].y << ")";
        EXPECT_NEAR(y, pixel[i].y, kTolerance)
            << "world (" << world[i].x << ", " << world[i].y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ViewTransformTest, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<Window>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
