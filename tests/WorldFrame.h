#pragma once

// A started world that draws into a real cairo image surface set up with the
// game's view, bracketed as the frame loop brackets it, and ways to read the
// picture back: pixels, the box of the dark ink in a region, copies.

#include "GameSys.h"
#include "Probes.h"
#include "ViewTransform.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// One opaque pixel, 0 to 255 per channel.
struct Rgb8 {
    int r;
    int g;
    int b;
};

// The pixels of a region whose ink is dark, columns left..right and rows
// top..bottom inclusive; empty when left > right.
struct InkBox {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::min();

    bool empty() const { return left > right; }
    // The centre of the covered pixel area, in window pixel coordinates.
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (top + bottom + 1) / 2.0; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

class WorldFrame {
public:
    // Ink darker than this (red channel, over a white background) counts; the
    // grid's grey never gets this dark, black glyphs' edges do half-way.
    static constexpr int kDark = 128;

    WorldFrame(int width, int height)
        : m_width(width), m_height(height),
          m_surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height)),
          m_context(Cairo::Context::create(m_surface)), m_view(viewOn(m_context, width, height)),
          m_world(width, height, m_view) {
        m_world.start();
    }
    ~WorldFrame() { m_world.stop(); }
    WorldFrame(const WorldFrame&) = delete;
    WorldFrame& operator=(const WorldFrame&) = delete;

    GameSys& world() { return m_world; }
    const Cairo::RefPtr<Cairo::Context>& context() const { return m_context; }
    const Cairo::Matrix& view() const { return m_view; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // 100 world units across this many pixels.
    int side() const { return std::min(m_width, m_height); }

    // One frame as the frame loop draws it.
    void draw(double t, double lag) {
        m_context->save();
        m_world.draw(m_context, t, lag);
        m_context->restore();
        m_surface->flush();
    }

    // The window pixel position of a world point, camera at the origin.
    void toPixel(double& x, double& y) const { m_view.transform_point(x, y); }

    Rgb8 at(int x, int y) const {
        const std::uint32_t word = wordAt(x, y);
        return Rgb8{static_cast<int>((word >> 16) & 0xff), static_cast<int>((word >> 8) & 0xff),
                    static_cast<int>(word & 0xff)};
    }

    // The dark ink in columns [x0, x1) and rows [y0, y1), clipped to the window.
    InkBox ink(int x0, int y0, int x1, int y1) const {
        InkBox box;
        forEach(x0, y0, x1, y1, [&box](int x, int y, const Rgb8& p) {
            if (p.r < kDark) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        });
        return box;
    }

    // The lowest red value in the region (255 when it is all white).
    int darkest(int x0, int y0, int x1, int y1) const {
        int lowest = 255;
        forEach(x0, y0, x1, y1,
                [&lowest](int, int, const Rgb8& p) { lowest = std::min(lowest, p.r); });
        return lowest;
    }

    std::vector<std::uint32_t> pixels() const {
        std::vector<std::uint32_t> copy;
        copy.reserve(static_cast<std::size_t>(m_width) * m_height);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                copy.push_back(wordAt(x, y));
            }
        }
        return copy;
    }

    // Puts one object at p with the given motion.
    void place(std::size_t index, cpVect p, cpVect v = cpvzero, double angle = 0.0,
               double spin = 0.0) {
        cpBody* body = GameSysProbe::objects(m_world)[index]->body();
        cpBodySetPosition(body, p);
        cpBodySetVelocity(body, v);
        cpBodySetAngle(body, angle);
        cpBodySetAngularVelocity(body, spin);
    }

    // Every object far outside the arena and at rest: only the grid, the
    // border and the texts stay in view.
    void clearObjects() {
        const auto& objects = GameSysProbe::objects(m_world);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            place(i, cpv(5000.0 + 20.0 * static_cast<double>(i), 5000.0));
        }
    }

    // Objects, grid and border all far away: only the texts stay in view,
    // wherever the camera is. The walls stay where they are.
    void clearScene() {
        clearObjects();
        GameSysProbe::arena(m_world) = cpBBNew(5000.0, 5000.0, 5001.0, 5001.0);
    }

private:
    static Cairo::Matrix viewOn(const Cairo::RefPtr<Cairo::Context>& context, int width,
                                int height) {
        applyViewTransform(context, width, height);
        return context->get_matrix();
    }

    std::uint32_t wordAt(int x, int y) const {
        const unsigned char* row = m_surface->get_data() + y * m_surface->get_stride();
        std::uint32_t word = 0;
        std::memcpy(&word, row + 4 * x, sizeof word);
        return word;
    }

    template <typename F> void forEach(int x0, int y0, int x1, int y1, F f) const {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_width);
        y1 = std::min(y1, m_height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                f(x, y, at(x, y));
            }
        }
    }

    int m_width;
    int m_height;
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
    Cairo::RefPtr<Cairo::Context> m_context;
    Cairo::Matrix m_view;
    GameSys m_world;
};
