#pragma once

// Helpers shared by the object tests: what a space holds, and a real cairo
// image surface with the game's y-up view on which objects are drawn the way
// the scene drawing draws them.

#include "GameObject.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <chipmunk/chipmunk.h>

#include <cstdint>
#include <cstring>

struct SpaceContents {
    int bodies = 0;
    int shapes = 0;
    int constraints = 0;
};

inline SpaceContents contentsOf(cpSpace* space) {
    SpaceContents c;
    cpSpaceEachBody(
        space, [](cpBody*, void* data) { ++static_cast<SpaceContents*>(data)->bodies; }, &c);
    cpSpaceEachShape(
        space, [](cpShape*, void* data) { ++static_cast<SpaceContents*>(data)->shapes; }, &c);
    cpSpaceEachConstraint(
        space, [](cpConstraint*, void* data) { ++static_cast<SpaceContents*>(data)->constraints; },
        &c);
    return c;
}

inline int arbiterCount(cpBody* body) {
    int n = 0;
    cpBodyEachArbiter(
        body, [](cpBody*, cpArbiter*, void* data) { ++*static_cast<int*>(data); }, &n);
    return n;
}

// One pixel of an ARGB32 surface, premultiplied as cairo stores it.
struct Pixel {
    int a;
    int r;
    int g;
    int b;
};

// A transparent square surface, world origin at its centre, y up, kScale
// pixels per world unit: the orientation of the game's view.
class Canvas {
public:
    static constexpr int kSize = 300;
    static constexpr double kScale = 20.0;
    static constexpr double kCentre = kSize / 2.0;

    Canvas()
        : m_surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kSize, kSize)),
          m_context(Cairo::Context::create(m_surface)) {
        m_context->set_matrix(Cairo::Matrix(kScale, 0.0, 0.0, -kScale, kCentre, kCentre));
    }

    Cairo::RefPtr<Cairo::Context> context() const { return m_context; }

    // Draws the object in its body's frame moved on by lag, as the scene
    // does. A stray colour and line width are left on the context first so
    // that a drawing relying on them shows.
    void draw(GameObject& object, double t, double lag) {
        const cpBody* body = object.body();
        const cpVect p = cpBodyGetPosition(body);
        const cpVect v = cpBodyGetVelocity(body);
        m_context->save();
        m_context->set_source_rgba(1.0, 0.0, 0.0, 1.0);
        m_context->set_line_width(7.0);
        m_context->translate(p.x + lag * v.x, p.y + lag * v.y);
        m_context->rotate(cpBodyGetAngle(body) + lag * cpBodyGetAngularVelocity(body));
        object.draw(m_context, t, lag);
        m_context->restore();
    }

    // The pixel under a point given in world units.
    Pixel atWorld(double x, double y) const {
        return atScreen(static_cast<int>(kCentre + kScale * x),
                        static_cast<int>(kCentre - kScale * y));
    }

    // The pixel at column x, row y (row 0 at the top).
    Pixel atScreen(int x, int y) const {
        m_surface->flush();
        const unsigned char* row = m_surface->get_data() + y * m_surface->get_stride();
        std::uint32_t word = 0;
        std::memcpy(&word, row + 4 * x, sizeof word);
        return Pixel{static_cast<int>(word >> 24), static_cast<int>((word >> 16) & 0xff),
                     static_cast<int>((word >> 8) & 0xff), static_cast<int>(word & 0xff)};
    }

private:
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
    Cairo::RefPtr<Cairo::Context> m_context;
};
