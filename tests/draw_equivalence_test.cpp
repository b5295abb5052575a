// The frame that GameSys::draw paints, against the same frame drawn the
// plain way, as the drawing rules describe it: every call in their order, one
// stroke per grid line, one save, translate, rotate, draw and restore per
// object, one stroke per enemy outline. Whatever the drawing does to be fast,
// the pictures must be identical in every channel of every pixel, and the
// context must be left alike.

#include "Probes.h"
#include "ViewTransform.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kStep = 1.0 / 120.0;
constexpr double kLag = 0.004;
constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDiscRadius = 4.0;
constexpr double kHammerSide = 7.0;
constexpr double kEnemySide = 8.0;

// ---- The plain drawing ------------------------------------------------------
//
// The frame as the game's drawing rules describe it, written from those rules
// and not from the drawing code: cairo's plain calls, in the rules' order,
// with the rules' constants.

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
constexpr const char* kFont = "Gotham Rounded Bold";

// One line of a screen: where it is handed to the text placement.
struct Row {
    const char* text;
    double size;
    double x;
    double y;
};

constexpr Row kTitleRows[] = {
    {"Press SPACE to start", 10.0, 0.0, -30.0},
    {"BLORVEN", 30.0, 0.0, 0.0},
    {"Ysa Brell & Tolvar Mirk", 12.0, 0.0, 30.0},
};

// The rows drawn in black before the pulsing score row.
constexpr Row kGameOverRows[] = {
    {"GAME OVER", 17.0, 0.0, -35.0},
    {"2. 00000000", 10.0, 0.0, 0.0},
    {"3. 00000000", 10.0, 0.0, 12.0},
    {"4. 00000000", 10.0, 0.0, 24.0},
    {"restart game to play again :(", 6.0, 0.0, 40.0},
};
constexpr Row kGameOverScore = {"1. ", 10.0, 0.0, -12.0};

// Centred: the ink box's centre on (x, y). Left-aligned: its top-left corner
// on (x, -y), so that a point given y-up lands where it is after the flip.
void plainText(const Cairo::RefPtr<Cairo::Context>& c, const std::string& text, double size,
               double x, double y, bool centred) {
    c->select_font_face(kFont, Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    c->set_font_size(size);
    Cairo::TextExtents ink;
    c->get_text_extents(text, ink);
    if (centred) {
        c->move_to(x - ink.width / 2.0 - ink.x_bearing, y - ink.height / 2.0 - ink.y_bearing);
    } else {
        c->move_to(x - ink.x_bearing, -y - ink.y_bearing);
    }
    c->show_text(text);
}

// The health gauge: the frame turned so that its zero points up the screen,
// a grey sector for the health lost, then a black one for the health left.
void plainDisc(const Cairo::RefPtr<Cairo::Context>& c, GameObject& disc) {
    c->rotate(kHalfPi - cpBodyGetAngle(disc.body()));
    c->move_to(0.0, 0.0);
    c->set_source_rgba(0.2, 0.2, 0.2, 0.2);
    const double health = GameObjectProbe::health(disc);
    const double f = health / GameObjectProbe::maxHealth(disc);
    const double a = f * kTwoPi;
    if (health == 0.0) {
        c->arc(0.0, 0.0, kDiscRadius, 0.0, kTwoPi);
    } else {
        c->arc_negative(0.0, 0.0, kDiscRadius, 0.0, a);
    }
    c->fill();
    c->move_to(0.0, 0.0);
    c->set_source_rgb(0.0, 0.0, 0.0);
    c->arc_negative(0.0, 0.0, kDiscRadius, a, 0.0);
    c->fill();
}

void plainHammer(const Cairo::RefPtr<Cairo::Context>& c) {
    c->set_source_rgba(0.0, 0.0, 0.0, 1.0);
    c->rectangle(-kHammerSide / 2.0, -kHammerSide / 2.0, kHammerSide, kHammerSide);
    c->fill();
}

// The outline, moved in by half the line width, fading out over the last
// second before the death time.
void plainEnemy(const Cairo::RefPtr<Cairo::Context>& c, GameObject& enemy, double t) {
    double a = GameObjectProbe::deathTime(enemy) - t;
    if (!(a < 1.0)) {
        a = 1.0;
    } else if (a < 0.0) {
        a = 0.0;
    }
    c->set_source_rgba(0.0, 0.0, 0.0, (1.0 - a) * 0.0 + a * 0.6);
    c->set_line_width(1.5);
    const double w = kEnemySide;
    const double h = kEnemySide;
    c->rectangle(0.75 - w / 2.0, 0.75 - h / 2.0, w - 1.5, h - 1.5);
    c->stroke();
}

// Eight zero-padded digits. Past eight digits the game shows the whole
// 64-bit number, so the reference does too.
std::string plainScore(std::uint64_t score) {
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIu64, score);
    return text;
}

// The end of the link on one body, moved on by that point's own velocity.
cpVect plainLinkEnd(cpBody* body, cpVect anchor, double lag) {
    return cpvadd(cpBodyLocalToWorld(body, anchor),
                  cpvmult(cpBodyGetVelocityAtLocalPoint(body, anchor), lag));
}

// The context arrives with the frame's view; the score's corner is the pixel
// (20, 20) mapped back through that view.
void plainDraw(GameSys& world, const Cairo::RefPtr<Cairo::Context>& c, double t, double lag) {
    Cairo::Matrix pixelToWorld;
    c->get_matrix(pixelToWorld);
    pixelToWorld.invert();

    double u = (t - GameSysProbe::flashTime(world)) * 5.0;
    if (!(u < 1.0)) {
        u = 1.0;
    } else if (u < 0.0) {
        u = 0.0;
    }
    c->set_source_rgb(1.0, u, u);
    c->paint();

    const cpVect camera = GameSysProbe::camera(world);
    c->translate(-camera.x, -camera.y);

    const cpBB arena = GameSysProbe::arena(world);
    const double L = arena.l;
    const double B = arena.b;
    const double R = arena.r;
    const double T = arena.t;
    c->set_source_rgb(0.7, 0.7, 0.7);
    c->set_line_width(0.1);
    for (double x = L; x < R; x = x + 15.0) {
        c->move_to(x, T);
        c->line_to(x, B);
        c->stroke();
    }
    for (double y = B; y < T; y = y + 15.0) {
        c->move_to(L, y);
        c->line_to(R, y);
        c->stroke();
    }

    c->set_source_rgb(0.0, 0.0, 0.0);
    c->set_line_width(0.2);
    c->move_to(L, T);
    c->line_to(L, B);
    c->line_to(R, B);
    c->line_to(R, T);
    c->line_to(L, T);
    c->stroke();

    cpConstraint* link = GameSysProbe::link(world);
    const cpVect anchor1 = cpPinJointGetAnchorA(link);
    const cpVect anchor2 = cpPinJointGetAnchorB(link);
    const cpVect p1 = plainLinkEnd(cpConstraintGetBodyA(link), anchor1, lag);
    const cpVect p2 = plainLinkEnd(cpConstraintGetBodyB(link), anchor2, lag);
    c->set_line_width(1.0);
    c->set_source_rgb(0.0, 0.0, 0.0);
    c->move_to(p1.x, p1.y);
    c->line_to(p2.x, p2.y);
    c->stroke();

    // Each object by its own kind's drawing, in array order.
    for (const std::shared_ptr<GameObject>& object : GameSysProbe::objects(world)) {
        cpBody* body = object->body();
        const cpVect p = cpBodyGetPosition(body);
        const cpVect v = cpBodyGetVelocity(body);
        const double a = cpBodyGetAngle(body);
        const double w = cpBodyGetAngularVelocity(body);
        c->save();
        c->translate(p.x + lag * v.x, p.y + lag * v.y);
        c->rotate(a + lag * w);
        if (dynamic_cast<PlayerObject*>(object.get()) != nullptr) {
            plainDisc(c, *object);
        } else if (dynamic_cast<HammerObject*>(object.get()) != nullptr) {
            plainHammer(c);
        } else if (dynamic_cast<ButterEnemyObject*>(object.get()) != nullptr) {
            plainEnemy(c, *object, t);
        } else {
            ADD_FAILURE() << "an object of no known kind";
        }
        c->restore();
    }

    switch (GameSysProbe::state(world)) {
    case GameState::Title:
        // The camera's shift stays: the title rows keep their world points.
        c->scale(1.0, -1.0);
        c->set_source_rgb(0.0, 0.0, 0.0);
        for (const Row& row : kTitleRows) {
            plainText(c, row.text, row.size, row.x, row.y, true);
        }
        break;
    case GameState::Playing: {
        double px = 20.0;
        double py = 20.0;
        pixelToWorld.transform_point(px, py);
        const std::string score = plainScore(GameSysProbe::score(world));
        c->translate(camera.x, camera.y);
        c->scale(1.0, -1.0);
        c->set_source_rgb(0.0, 0.0, 0.0);
        plainText(c, score, 7.0, px, py, false);
        break;
    }
    case GameState::GameOver: {
        const std::string score = plainScore(GameSysProbe::score(world));
        c->translate(camera.x, camera.y);
        c->scale(1.0, -1.0);
        c->set_source_rgb(0.0, 0.0, 0.0);
        for (const Row& row : kGameOverRows) {
            plainText(c, row.text, row.size, row.x, row.y, true);
        }
        c->set_source_rgba(0.0, 0.0, 0.0, 0.6 + 0.4 * std::sin(kPi * t));
        plainText(c, kGameOverScore.text + score, kGameOverScore.size, kGameOverScore.x,
                  kGameOverScore.y, true);
        break;
    }
    }
}

// ---- Frames and scenes ------------------------------------------------------

// A buffer, surface and context with the program's view transform.
struct Frame {
    Frame(int w, int h)
        : width(w), height(h),
          surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height)),
          context(Cairo::Context::create(surface)) {
        applyViewTransform(context, width, height);
        context->get_matrix(view);
    }

    int width;
    int height;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    Cairo::RefPtr<Cairo::Context> context;
    Cairo::Matrix view;
};

// What a context carries after a frame's drawing, for the caller.
struct ContextState {
    Cairo::Matrix matrix;
    double red, green, blue, alpha;
    double lineWidth;
    bool hasPath;
    Cairo::Matrix fontMatrix;
    std::string family;
    Cairo::Operator op;
    Cairo::Antialias antialias;
    Cairo::LineCap cap;
    Cairo::LineJoin join;
    double miterLimit;
    Cairo::FillRule fillRule;
};

ContextState stateOf(const Cairo::RefPtr<Cairo::Context>& c) {
    ContextState s{};
    c->get_matrix(s.matrix);
    auto source = Cairo::RefPtr<Cairo::SolidPattern>::cast_dynamic(c->get_source());
    EXPECT_TRUE(source) << "the source is left a plain colour";
    if (source) {
        source->get_rgba(s.red, s.green, s.blue, s.alpha);
    }
    s.lineWidth = c->get_line_width();
    s.hasPath = c->has_current_point();
    c->get_font_matrix(s.fontMatrix);
    auto face = Cairo::RefPtr<Cairo::ToyFontFace>::cast_dynamic(c->get_font_face());
    s.family = face ? face->get_family() : std::string("(not a toy face)");
    s.op = c->get_operator();
    s.antialias = c->get_antialias();
    s.cap = c->get_line_cap();
    s.join = c->get_line_join();
    s.miterLimit = c->get_miter_limit();
    s.fillRule = c->get_fill_rule();
    return s;
}

bool sameMatrix(const Cairo::Matrix& a, const Cairo::Matrix& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
           a.y0 == b.y0;
}

// The largest difference of any channel of any pixel, and where it is.
struct Difference {
    int most = 0;
    int x = -1;
    int y = -1;
    long pixels = 0;
};

Difference compare(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                   const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    a->flush();
    b->flush();
    Difference d;
    for (int y = 0; y < a->get_height(); ++y) {
        const unsigned char* ra = a->get_data() + y * a->get_stride();
        const unsigned char* rb = b->get_data() + y * b->get_stride();
        for (int x = 0; x < a->get_width(); ++x) {
            int most = 0;
            for (int k = 0; k < 4; ++k) {
                most = std::max(most, std::abs(ra[4 * x + k] - rb[4 * x + k]));
            }
            if (most > 0) {
                ++d.pixels;
            }
            if (most > d.most) {
                d.most = most;
                d.x = x;
                d.y = y;
            }
        }
    }
    return d;
}

enum class Kind {
    Title,
    Crowd,
    Camera,
    Flash,
    GameOver,
    Edge,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

struct SceneCase {
    const char* name;
    int width;
    int height;
    Kind kind;
};

std::ostream& operator<<(std::ostream& out, const SceneCase& c) {
    return out << c.name;
}

// A world built by stepping, so that positions, angles, overlaps and the
// camera are those of a game.
class Scene {
public:
    explicit Scene(const Frame& frame) : m_world(frame.width, frame.height, frame.view) {
        m_world.start();
        m_reach.x = static_cast<float>(frame.width);
        m_reach.y = static_cast<float>(frame.height);
    }
    ~Scene() { m_world.stop(); }

    GameSys& world() { return m_world; }
    double time() const { return m_time; }

    // Steps with the mouse on a sweep over the window.
    void run(double seconds, bool revive) {
        for (double end = m_time + seconds; m_time < end; m_time += kStep) {
            PixelToaster::MouseState& mouse = GameSysProbe::mouse(m_world);
            mouse.x = static_cast<float>(m_reach.x * (0.5 + 0.4 * std::sin(m_time * 0.9)));
            mouse.y = static_cast<float>(m_reach.y * (0.5 + 0.4 * std::sin(m_time * 1.3)));
            m_world.step(m_time, kStep);
            if (revive) {
                keep();
            }
        }
    }

    // Play at the highest level until the array holds count enemies.
    void crowd(std::size_t count) {
        GameSysProbe::score(m_world) = 100000;
        GameSysProbe::state(m_world) = GameState::Playing;
        while (objects().size() < count + 2) {
            run(kStep, true);
        }
        run(1.0, true);
        while (objects().size() > count + 2) {
            objects().pop_back();
        }
    }

    // Some enemies fading at different stages, some fully faded.
    void fadeSome() {
        for (std::size_t i = 2; i < objects().size(); i += 7) {
            GameObject& enemy = *objects()[i];
            GameObjectProbe::alive(enemy) = false;
            GameObjectProbe::deathTime(enemy) = m_time + 0.05 * static_cast<double>(i % 23) - 0.1;
        }
    }

private:
    std::vector<std::shared_ptr<GameObject>>& objects() { return GameSysProbe::objects(m_world); }

    // Keeps the crowd whole while it gathers: nobody dies.
    void keep() {
        for (std::size_t i = 0; i < objects().size(); ++i) {
            GameObject& object = *objects()[i];
            GameObjectProbe::alive(object) = true;
            GameObjectProbe::deathTime(object) = kInf;
            GameObjectProbe::health(object) = i == 0 ? 51.0 : 68.0;
        }
    }

    GameSys m_world;
    PixelToaster::MouseState m_reach{};
    double m_time = 0.0;
};

void build(Scene& scene, Kind kind) {
    GameSys& world = scene.world();
    switch (kind) {
    case Kind::Title:
        scene.run(0.75, false);
        break;
    case Kind::Crowd:
        scene.crowd(100);
        scene.fadeSome();
        break;
    case Kind::Camera:
        scene.crowd(40);
        GameSysProbe::camera(world) = cpv(23.456789, -11.0625);
        break;
    case Kind::Flash:
        scene.crowd(20);
        GameSysProbe::flashTime(world) = scene.time() - 0.1;
        break;
    case Kind::GameOver: {
        scene.crowd(60);
        GameObject& disc = *GameSysProbe::objects(world)[0];
        GameObjectProbe::health(disc) = 0.0;
        GameObjectProbe::alive(disc) = false;
        GameObjectProbe::deathTime(disc) = scene.time() + 1.0;
        scene.run(0.4, false);
        break;
    }
    case Kind::Edge:
        // The arena's corner and the crowd across the window's border.
        scene.crowd(30);
        GameSysProbe::camera(world) = cpv(-60.3, 41.7);
        break;
    case Kind::TopLeft:
    case Kind::TopRight:
    case Kind::BottomLeft:
    case Kind::BottomRight: {
        // The camera puts the crowd's centre on that corner of the window:
        // its outlines cross both edges there and the corner itself.
        scene.crowd(100);
        scene.fadeSome();
        const auto& objects = GameSysProbe::objects(world);
        cpVect centre = cpvzero;
        for (std::size_t i = 2; i < objects.size(); ++i) {
            centre = cpvadd(centre, cpBodyGetPosition(objects[i]->body()));
        }
        centre = cpvmult(centre, 1.0 / static_cast<double>(objects.size() - 2));
        const Cairo::Matrix& view = GameSysProbe::view(world);
        const bool left = kind == Kind::TopLeft || kind == Kind::BottomLeft;
        const bool top = kind == Kind::TopLeft || kind == Kind::TopRight;
        // The view puts the world's origin at the window's centre.
        double x = left ? 0.0 : 2.0 * view.x0;
        double y = top ? 0.0 : 2.0 * view.y0;
        GameSysProbe::inverseView(world).transform_point(x, y);
        GameSysProbe::camera(world) = cpv(centre.x - x, centre.y - y);
        break;
    }
    }
}

class DrawEquivalence : public ::testing::TestWithParam<SceneCase> {};

TEST_P(DrawEquivalence, FrameIsThePlainDrawingPixelForPixel) {
    const SceneCase& c = GetParam();
    Frame fast(c.width, c.height);
    Frame plain(c.width, c.height);
    Scene scene(fast);
    build(scene, c.kind);
    if (c.kind == Kind::GameOver) {
        ASSERT_EQ(GameSysProbe::state(scene.world()), GameState::GameOver);
    }
    const double t = scene.time();

    // The same scene drawn twice must not drift either.
    for (int frame = 0; frame < 2; ++frame) {
        fast.context->save();
        scene.world().draw(fast.context, t, kLag);
        const ContextState fastState = stateOf(fast.context);
        fast.context->restore();

        plain.context->save();
        plainDraw(scene.world(), plain.context, t, kLag);
        const ContextState plainState = stateOf(plain.context);
        plain.context->restore();

        const Difference d = compare(fast.surface, plain.surface);
        EXPECT_EQ(d.most, 0) << d.pixels << " pixels differ, the most (" << d.most << ") at ("
                             << d.x << ", " << d.y << ") in frame " << frame;

        EXPECT_TRUE(sameMatrix(fastState.matrix, plainState.matrix));
        EXPECT_EQ(fastState.red, plainState.red);
        EXPECT_EQ(fastState.green, plainState.green);
        EXPECT_EQ(fastState.blue, plainState.blue);
        EXPECT_EQ(fastState.alpha, plainState.alpha);
        EXPECT_EQ(fastState.lineWidth, plainState.lineWidth);
        EXPECT_EQ(fastState.hasPath, plainState.hasPath);
        EXPECT_TRUE(sameMatrix(fastState.fontMatrix, plainState.fontMatrix));
        EXPECT_EQ(fastState.family, plainState.family);
        EXPECT_EQ(fastState.op, plainState.op);
        EXPECT_EQ(fastState.antialias, plainState.antialias);
        EXPECT_EQ(fastState.cap, plainState.cap);
        EXPECT_EQ(fastState.join, plainState.join);
        EXPECT_EQ(fastState.miterLimit, plainState.miterLimit);
        EXPECT_EQ(fastState.fillRule, plainState.fillRule);

        // The caller's bracket restores the view whole.
        Cairo::Matrix after;
        fast.context->get_matrix(after);
        EXPECT_TRUE(sameMatrix(after, fast.view));
    }
}

const SceneCase kScenes[] = {
    {"Title", 1280, 800, Kind::Title},
    {"Crowd", 1280, 800, Kind::Crowd},
    {"CrowdFullHd", 1920, 1080, Kind::Crowd},
    {"CrowdTallOddWindow", 801, 1283, Kind::Crowd},
    {"CrowdSmallWindow", 300, 300, Kind::Crowd},
    {"CameraOffset", 1280, 800, Kind::Camera},
    {"Flash", 1280, 800, Kind::Flash},
    {"GameOver", 1280, 800, Kind::GameOver},
    {"ArenaCornerAtTheWindowEdge", 1280, 800, Kind::Edge},
    {"CrowdAcrossTheTopLeftCorner", 1280, 800, Kind::TopLeft},
    {"CrowdAcrossTheTopRightCorner", 1280, 800, Kind::TopRight},
    {"CrowdAcrossTheBottomLeftCorner", 1280, 800, Kind::BottomLeft},
    {"CrowdAcrossTheBottomRightCorner", 1280, 800, Kind::BottomRight},
    {"CrowdAcrossTheTopRightCornerFullHd", 1920, 1080, Kind::TopRight},
    {"CrowdAcrossTheBottomLeftCornerOfAnOddWindow", 801, 1283, Kind::BottomLeft},
};

INSTANTIATE_TEST_SUITE_P(Scenes, DrawEquivalence, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
