#pragma once

#include <cairomm/context.h>
#include <cairomm/matrix.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <vector>

// A frame as the program makes it: a zeroed buffer, an ARGB32 surface over
// it and a context that carries the view transform.
class Frame {
public:
    Frame(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const Cairo::Matrix& view() const { return m_view; }
    const Cairo::RefPtr<Cairo::Context>& context() const { return m_context; }
    const Cairo::RefPtr<Cairo::ImageSurface>& surface() const { return m_surface; }
    const std::uint32_t* pixels() const { return m_pixels.data(); }

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
    Cairo::RefPtr<Cairo::Context> m_context;
    Cairo::Matrix m_view;
};
