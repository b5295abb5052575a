#include "RectangleStroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pixels around the outline's box for antialiasing and rounding.
constexpr int kMargin = 2;
// Beyond this the mask would cost more than it saves.
constexpr int kLargestMask = 512;

bool strokesLikeAMask(const Cairo::RefPtr<Cairo::Context>& context) {
    if (context->has_current_point() || context->get_operator() != Cairo::OPERATOR_OVER) {
        return false;
    }
    if (cairo_get_dash_count(context->cobj()) != 0) {
        return false;
    }
    if (cairo_pattern_get_type(cairo_get_source(context->cobj())) != CAIRO_PATTERN_TYPE_SOLID) {
        return false;
    }
    cairo_surface_t* target = cairo_get_group_target(context->cobj());
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return false;
    }
    // Whole-pixel device offsets keep the mask on the same pixel grid.
    double dx = 0.0, dy = 0.0, sx = 0.0, sy = 0.0;
    cairo_surface_get_device_offset(target, &dx, &dy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (dx != std::floor(dx) || dy != std::floor(dy) || sx != 1.0 || sy != 1.0) {
        return false;
    }
    const cairo_format_t format = cairo_image_surface_get_format(target);
    return format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24;
}

} // namespace

void RectangleStroker::stroke(const Cairo::RefPtr<Cairo::Context>& context, double x, double y,
                              double width, double height) {
    if (!strokesLikeAMask(context)) {
        context->rectangle(x, y, width, height);
        context->stroke();
        return;
    }
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
    cairo_pattern_get_rgba(cairo_get_source(context->cobj()), &red, &green, &blue, &alpha);
    if (alpha == 0.0) {
        // Over with a clear colour leaves every pixel as it is.
        return;
    }

    // Every join stays within the box grown by half the line width.
    Cairo::Matrix matrix;
    context->get_matrix(matrix);
    const double half = context->get_line_width() / 2.0;
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (int corner = 0; corner < 4; ++corner) {
        double cx = corner & 1 ? x + width + half : x - half;
        double cy = corner & 2 ? y + height + half : y - half;
        matrix.transform_point(cx, cy);
        left = std::min(left, cx);
        right = std::max(right, cx);
        top = std::min(top, cy);
        bottom = std::max(bottom, cy);
    }
    if (!(right - left < kLargestMask && bottom - top < kLargestMask)) {
        context->rectangle(x, y, width, height);
        context->stroke();
        return;
    }
    const int x0 = static_cast<int>(std::floor(left)) - kMargin;
    const int y0 = static_cast<int>(std::floor(top)) - kMargin;
    const int x1 = static_cast<int>(std::ceil(right)) + kMargin;
    const int y1 = static_cast<int>(std::ceil(bottom)) + kMargin;
    // Cairo clips a stroke's outline at the clip's edges before it
    // rasterises it, which changes the coverage near them: only an outline
    // wholly inside is the same in the mask.
    double clipLeft = 0.0, clipTop = 0.0, clipRight = 0.0, clipBottom = 0.0;
    cairo_t* cr = context->cobj();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    cairo_restore(cr);
    if (x0 < clipLeft || y0 < clipTop || x1 > clipRight || y1 > clipBottom) {
        context->rectangle(x, y, width, height);
        context->stroke();
        return;
    }
    reserve(x1 - x0, y1 - y0);

    // The same stroke, opaque, shifted by whole pixels: the same coverage.
    Cairo::Matrix shifted = matrix;
    shifted.x0 -= x0;
    shifted.y0 -= y0;
    m_maskContext->set_matrix(shifted);
    m_maskContext->set_line_width(context->get_line_width());
    m_maskContext->set_line_join(context->get_line_join());
    m_maskContext->set_line_cap(context->get_line_cap());
    m_maskContext->set_miter_limit(context->get_miter_limit());
    m_maskContext->set_tolerance(context->get_tolerance());
    m_maskContext->set_antialias(context->get_antialias());
    m_maskContext->rectangle(x, y, width, height);
    m_maskContext->stroke();

    context->save();
    context->set_identity_matrix();
    context->mask(m_mask, x0, y0);
    context->restore();

    m_mask->flush();
    std::memset(m_mask->get_data(), 0,
                static_cast<std::size_t>(m_mask->get_stride()) *
                    static_cast<std::size_t>(m_height));
    m_mask->mark_dirty();
}

void RectangleStroker::reserve(int width, int height) {
    if (m_mask && width <= m_width && height <= m_height) {
        return;
    }
    m_width = std::max(width, m_width);
    m_height = std::max(height, m_height);
    // New image surfaces start cleared.
    m_mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, m_width, m_height);
    m_maskContext = Cairo::Context::create(m_mask);
    m_maskContext->set_source_rgba(0.0, 0.0, 0.0, 1.0);
}
