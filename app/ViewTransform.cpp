/*
 * Builds the world-to-screen transform on a square view centred in the window.
 */
#include "ViewTransform.h"

#include <algorithm>

void applyViewTransform(const Cairo::RefPtr<Cairo::Context>& context, std::int32_t width,
                        std::int32_t height) {
    const std::int32_t viewSide = std::min(width, height);
    // Whole-pixel margins keep the view square on the pixel grid.
    context->translate(static_cast<double>((width - viewSide) / 2),
                       static_cast<double>((height - viewSide) / 2));
    context->scale(viewSide, -viewSide);
    // For 1280 by 800 the margin is (240, 0); the origin lands at x = 240 + 0.5 * 800 = 640 and y
    // = 400.
    context->translate(kViewCentre.x, kViewCentre.y);
    context->scale(kViewScale.x, kViewScale.y);
}
