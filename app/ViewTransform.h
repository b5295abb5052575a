#pragma once

#include <cairomm/context.h>

#include <cstdint>

struct ViewPair {
    double x;
    double y;
};

// Where the world origin sits in the unit view square.
constexpr ViewPair kViewCentre = {0.5, -0.5};
// 100 world units across the view square.
constexpr ViewPair kViewScale = {0.01, 0.01};

// Sets the world-to-screen transform on a context that has the identity:
// origin at the window centre (half a pixel left of it or above it where a
// margin would be odd), y up, 100 world units across the shorter side.
void applyViewTransform(const Cairo::RefPtr<Cairo::Context>& context, std::int32_t width,
                        std::int32_t height);
