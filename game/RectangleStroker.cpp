#include "RectangleStroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pixels around the outline's box for antialiasing and rounding.
constexpr int kMargin = 2;
// Beyond this the mask would cost more than it saves.
constexpr int kLargestMask = 512;
// Cairo keeps alpha in 16 bits and takes 0xff00 and above for opaque.
constexpr double kShortOne = 65535.0;
constexpr double kShortOpaque = 65280.0;

// Cairo fills such a colour in place, which rounds otherwise than a
// composite through a mask.
bool takenForOpaque(double alpha) {
    return alpha * kShortOne + 0.5 >= kShortOpaque;
}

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

// The clip as one rectangle of whole pixels in device space (with the
// identity matrix); false for anything else: several rectangles, a path, an
// edge between pixels, or nothing left.
bool clipRectangle(cairo_t* cr, int& left, int& top, int& right, int& bottom) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool one = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
    if (one) {
        const cairo_rectangle_t& r = list->rectangles[0];
        one = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
              r.height == std::floor(r.height) && r.width > 0.0 && r.height > 0.0;
        left = static_cast<int>(r.x);
        top = static_cast<int>(r.y);
        right = static_cast<int>(r.x + r.width);
        bottom = static_cast<int>(r.y + r.height);
    }
    cairo_rectangle_list_destroy(list);
    return one;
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
    if (takenForOpaque(alpha)) {
        context->rectangle(x, y, width, height);
        context->stroke();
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
    // Cairo cuts a stroke's outline at the clip's edges before it rasterises
    // it, which changes the coverage near them. For an outline across them the
    // mask's context gets the same clip, shifted with the mask: cairo then
    // cuts the same outline on the same lines, in whole-pixel fixed point, and
    // the mask's own edges lie outside the outline, where they cut nothing.
    // Cairo applies a clip of several rectangles or of a path otherwise.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    if (!clipRectangle(context->cobj(), clipLeft, clipTop, clipRight, clipBottom)) {
        context->rectangle(x, y, width, height);
        context->stroke();
        return;
    }
    const bool inside = x0 >= clipLeft && y0 >= clipTop && x1 <= clipRight && y1 <= clipBottom;
    const bool outside = x1 <= clipLeft || y1 <= clipTop || x0 >= clipRight || y0 >= clipBottom;
    if (!inside && (outside || !s_maskAcrossClipEdges)) {
        context->rectangle(x, y, width, height);
        context->stroke();
        return;
    }
    reserve(x1 - x0, y1 - y0);
    if (!inside) {
        m_maskContext->set_identity_matrix();
        m_maskContext->rectangle(clipLeft - x0, clipTop - y0, clipRight - clipLeft,
                                 clipBottom - clipTop);
        m_maskContext->clip();
    }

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
    if (!inside) {
        m_maskContext->reset_clip();
    }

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
