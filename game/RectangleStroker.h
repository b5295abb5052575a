#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

// Strokes rectangles as a plain cairo stroke does, pixel for pixel, at a
// fraction of the cost for translucent colours: cairo composites every pixel
// row of such a stroke on its own, so the outline is rasterised into a small
// coverage mask instead and composited once. Wherever the two could differ
// (other operators, dashes, patterns, a pending path, a target that is not
// an image) it strokes the plain way.
class RectangleStroker {
public:
    // Strokes the rectangle (x, y, width, height) in user space with the
    // context's source and line settings; leaves the path empty and every
    // other state of the context as it was.
    void stroke(const Cairo::RefPtr<Cairo::Context>& context, double x, double y, double width,
                double height);

private:
    // A cleared mask of at least width by height pixels.
    void reserve(int width, int height);

    int m_width = 0;
    int m_height = 0;
    Cairo::RefPtr<Cairo::ImageSurface> m_mask;
    Cairo::RefPtr<Cairo::Context> m_maskContext;
};
