// The masked rectangle stroke against cairo's own stroke of the same
// rectangle: the same pixels within 1 per channel and the same context state,
// in the plain case and in every case that must fall back.

#include "RectangleStroker.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

using Setup = std::function<void(const Cairo::RefPtr<Cairo::Context>&)>;

struct StrokeCase {
    const char* name;
    // Centre of the square in pixels; some lie across the surface's edge.
    double x;
    double y;
    double angle;
    double alpha;
    bool paintFirst;
    Setup setup;
};

std::ostream& operator<<(std::ostream& out, const StrokeCase& c) {
    return out << c.name;
}

int largestDifference(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                      const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    a->flush();
    b->flush();
    int most = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < 4 * kWidth; ++x) {
            most = std::max(most, std::abs(a->get_data()[y * a->get_stride() + x] -
                                           b->get_data()[y * b->get_stride() + x]));
        }
    }
    return most;
}

void strokeBoth(const StrokeCase& c, RectangleStroker& stroker, bool masked,
                const Cairo::RefPtr<Cairo::Context>& context) {
    if (c.paintFirst) {
        context->set_source_rgb(0.9, 0.8, 0.3);
        context->paint();
    }
    context->save();
    context->translate(c.x, c.y);
    context->scale(8.0, -8.0);
    context->rotate(c.angle);
    context->set_source_rgba(0.1, 0.0, 0.2, c.alpha);
    context->set_line_width(1.5);
    if (c.setup) {
        c.setup(context);
    }
    if (masked) {
        stroker.stroke(context, -3.25, -3.25, 6.5, 6.5);
    } else {
        context->rectangle(-3.25, -3.25, 6.5, 6.5);
        context->stroke();
    }
}

class RectangleStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(RectangleStroke, MatchesThePlainStroke) {
    const StrokeCase& c = GetParam();
    RectangleStroker stroker;
    auto plainSurface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    auto maskedSurface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    auto plain = Cairo::Context::create(plainSurface);
    auto masked = Cairo::Context::create(maskedSurface);
    // Twice over the same surface: the mask must start clean each time.
    for (int pass = 0; pass < 2; ++pass) {
        strokeBoth(c, stroker, false, plain);
        strokeBoth(c, stroker, true, masked);
        EXPECT_EQ(masked->has_current_point(), plain->has_current_point());
        EXPECT_EQ(masked->get_line_width(), plain->get_line_width());
        EXPECT_EQ(masked->get_operator(), plain->get_operator());
        Cairo::Matrix a, b;
        masked->get_matrix(a);
        plain->get_matrix(b);
        EXPECT_TRUE(a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
                    a.y0 == b.y0);
        masked->restore();
        plain->restore();
        EXPECT_LE(largestDifference(maskedSurface, plainSurface), 1) << "pass " << pass;
    }
}

const StrokeCase kCases[] = {
    {"Diamond", 160.3, 100.7, 0.785, 0.6, true, nullptr},
    {"Turned", 121.15, 77.9, 0.3, 0.45, true, nullptr},
    {"Upright", 200.0, 90.5, 0.0, 0.6, true, nullptr},
    {"Opaque", 170.6, 88.2, 1.1, 1.0, true, nullptr},
    {"OnATransparentSurface", 150.5, 95.25, 0.7, 0.6, false, nullptr},
    {"FadedOut", 150.5, 95.25, 0.7, 0.0, true, nullptr},
    {"AcrossTheLeftEdge", 12.4, 100.1, 0.8, 0.6, true, nullptr},
    {"AcrossTheRightEdge", 311.9, 60.3, 2.0, 0.6, true, nullptr},
    {"AcrossTheTopEdge", 150.2, 9.7, 0.2, 0.6, true, nullptr},
    {"AcrossTheBottomEdge", 99.8, 195.5, 1.3, 0.6, true, nullptr},
    {"WhollyOutside", -80.0, 100.0, 0.5, 0.6, true, nullptr},
    {"AcrossAClip", 160.3, 100.7, 0.785, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) {
         c->save();
         c->set_identity_matrix();
         c->rectangle(140.0, 80.0, 100.0, 100.0);
         c->restore();
         c->clip();
     }},
    {"Dashed", 160.3, 100.7, 0.785, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) {
         c->set_dash(std::vector<double>{1.0, 0.5}, 0.0);
     }},
    {"RoundJoins", 160.3, 100.7, 0.4, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) { c->set_line_join(Cairo::LINE_JOIN_ROUND); }},
    {"NoAntialias", 160.3, 100.7, 0.4, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) { c->set_antialias(Cairo::ANTIALIAS_NONE); }},
    {"AnotherOperator", 160.3, 100.7, 0.4, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) { c->set_operator(Cairo::OPERATOR_XOR); }},
    {"APendingPath", 160.3, 100.7, 0.4, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) {
         c->move_to(-9.0, -9.0);
         c->line_to(9.0, -7.0);
     }},
    {"AGradientSource", 160.3, 100.7, 0.4, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) {
         auto gradient = Cairo::LinearGradient::create(-4.0, 0.0, 4.0, 0.0);
         gradient->add_color_stop_rgba(0.0, 1.0, 0.0, 0.0, 0.3);
         gradient->add_color_stop_rgba(1.0, 0.0, 0.0, 1.0, 0.8);
         c->set_source(gradient);
     }},
    {"Huge", 160.0, 100.0, 0.3, 0.6, true,
     [](const Cairo::RefPtr<Cairo::Context>& c) { c->scale(12.0, 12.0); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RectangleStroke, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many placements of the crowd's size inside the surface.
TEST(RectangleStrokeSweep, MatchesThePlainStrokeAnywhereInside) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(50.0, 270.0), y(50.0, 150.0), angle(0.0, 6.3),
        alpha(0.01, 0.6);
    RectangleStroker stroker;
    for (int i = 0; i < 200; ++i) {
        const StrokeCase c{"", x(random), y(random), angle(random), alpha(random), true, nullptr};
        auto plainSurface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
        auto maskedSurface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
        auto plain = Cairo::Context::create(plainSurface);
        auto masked = Cairo::Context::create(maskedSurface);
        strokeBoth(c, stroker, false, plain);
        strokeBoth(c, stroker, true, masked);
        plain->restore();
        masked->restore();
        ASSERT_LE(largestDifference(maskedSurface, plainSurface), 1)
            << "at (" << c.x << ", " << c.y << ") turned " << c.angle << ", alpha " << c.alpha;
    }
}

} // namespace
