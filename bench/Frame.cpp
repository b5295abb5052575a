#include "Frame.h"

#include <algorithm>

Frame::Frame(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u),
      m_view(Cairo::identity_matrix()) {
    const int stride = Cairo::ImageSurface::format_stride_for_width(Cairo::FORMAT_ARGB32, width);
    m_surface = Cairo::ImageSurface::create(reinterpret_cast<unsigned char*>(m_pixels.data()),
                                            Cairo::FORMAT_ARGB32, width, height, stride);
    m_context = Cairo::Context::create(m_surface);
    // 100 world units across the centred square of the shorter side, y up.
    const int side = std::min(width, height);
    m_context->translate(static_cast<double>((width - side) / 2),
                         static_cast<double>((height - side) / 2));
    m_context->scale(side, -side);
    m_context->translate(0.5, -0.5);
    m_context->scale(0.01, 0.01);
    m_context->get_matrix(m_view);
}
