#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

// Strokes rectangles as a plain cairo stroke does, pixel for pixel, at a
// fraction of the cost for translucent colours: cairo composites every pixel
// row of such a stroke on its own, so the outline is rasterised into a small
// coverage mask instead and composited once. An outline across the clip's
// edge is cut in the mask where cairo cuts it on the target. Wherever the two
// could differ (other operators, dashes, patterns, an opaque colour, a
// pending path, a target that is not an image, a clip that is not one
// pixel-aligned rectangle) it strokes the plain way. One difference it cannot
// see: cairo's first drawing on an image that is still clear rounds its own
// way, so the two agree there only mostly; the game paints every frame first.
class RectangleStroker {
public:
    // Strokes the rectangle (x, y, width, height) in user space with the
    // context's source and line settings; leaves the path empty and every
    // other state of the context as it was.
    void stroke(const Cairo::RefPtr<Cairo::Context>& context, double x, double y, double width,
                double height);

    // False strokes outlines across the clip's edge the plain way: only for
    // the benchmark, which draws each frame both ways in turn. Holds for
    // every stroker; change it only between frames.
    static void setMaskAcrossClipEdges(bool on) { s_maskAcrossClipEdges = on; }

private:
    // A cleared mask of at least width by height pixels.
    void reserve(int width, int height);

    static inline bool s_maskAcrossClipEdges = true;

    int m_width = 0;
    int m_height = 0;
    Cairo::RefPtr<Cairo::ImageSurface> m_mask;
    Cairo::RefPtr<Cairo::Context> m_maskContext;
};
