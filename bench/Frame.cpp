/*
 * Mirrors main's setup so that the benchmarks draw through the same kind of surface and transform.
 */
#include "Frame.h"

#include "ViewTransform.h"

#include <algorithm>

Frame::Frame(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u),
      m_view(Cairo::identity_matrix()) {
    const int stride = Cairo::ImageSurface::format_stride_for_width(Cairo::FORMAT_ARGB32, width);
    m_surface = Cairo::ImageSurface::create(reinterpret_cast<unsigned char*>(m_pixels.data()),
                                            Cairo::FORMAT_ARGB32, width, height, stride);
    m_context = Cairo::Context::create(m_surface);
    applyViewTransform(m_context, width, height);
    // The matrix is taken after the transform, so view() maps world points to the pixels this
    // context draws them at.
    m_context->get_matrix(m_view);
}
