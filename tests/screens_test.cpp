// The three screens as pixels, and the player's two inputs. Texts are found
// by the box of their dark ink in a band of the window, on a world whose
// objects, grid and border are moved out of sight (or, for the screens whose
// texts stay put on the window, whose camera looks far from the arena), so
// that nothing but the texts is in view.

#include "NullDisplay.h"
#include "Probes.h"
#include "WorldFrame.h"

#include <cairomm/context.h>
#include <cairomm/fontface.h>
#include <cairomm/pattern.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStep = 1.0 / 120.0;
// Puts the whole arena out of sight.
const cpVect kFarCamera = cpv(1000.0, -1000.0);

struct Point {
    double x;
    double y;
};

// The ink boxes of a column of texts, one per band of rows: each band runs
// half-way to the neighbouring text's expected centre.
std::vector<InkBox> inkOfRows(const WorldFrame& frame, const std::vector<Point>& centres) {
    std::vector<InkBox> boxes;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double top = i == 0 ? 0.0 : (centres[i - 1].y + centres[i].y) / 2.0;
        const double bottom =
            i + 1 == centres.size() ? frame.height() : (centres[i].y + centres[i + 1].y) / 2.0;
        boxes.push_back(
            frame.ink(0, static_cast<int>(top), frame.width(), static_cast<int>(bottom)));
    }
    return boxes;
}

// ---- Title ------------------------------------------------------------------

struct TitleCase {
    const char* name;
    int width;
    int height;
    cpVect camera;
    // Ink centres of the prompt, the title and the credits, in window pixels.
    std::vector<Point> centres;
};

std::ostream& operator<<(std::ostream& out, const TitleCase& c) {
    return out << c.name;
}

const TitleCase kTitleCases[] = {
    {"Landscape1280x800", 1280, 800, cpvzero, {{640, 160}, {640, 400}, {640, 640}}},
    // Wider than high: 6 pixels to the unit, centre (800, 300).
    {"Wide1600x600", 1600, 600, cpvzero, {{800, 120}, {800, 300}, {800, 480}}},
    // Higher than wide: 6 pixels to the unit, centre (300, 500). The title
    // and the credits run past both sides, evenly.
    {"Tall600x1000", 600, 1000, cpvzero, {{300, 320}, {300, 500}, {300, 680}}},
    // The texts keep their world points: the camera at (5, -3) units moves
    // them 40 pixels left and 24 up.
    {"CameraMoved", 1280, 800, cpv(5.0, -3.0), {{600, 136}, {600, 376}, {600, 616}}},
};

class TitleTexts : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTexts, InkCentredOnTheirPoints) {
    const TitleCase& c = GetParam();
    WorldFrame frame(c.width, c.height);
    frame.clearScene();
    GameSysProbe::camera(frame.world()) = c.camera;
    frame.draw(0.0, 0.0);

    const std::vector<InkBox> rows = inkOfRows(frame, c.centres);
    const char* names[] = {"prompt", "title", "credits"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i].empty()) << names[i];
        EXPECT_NEAR(rows[i].centreX(), c.centres[i].x, 2.0) << names[i];
        EXPECT_NEAR(rows[i].centreY(), c.centres[i].y, 2.0) << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TitleTexts, ::testing::ValuesIn(kTitleCases),
                         [](const ::testing::TestParamInfo<TitleCase>& info) {
                             return info.param.name;
                         });

// The font sizes are in world units, 100 to the shorter side: the ink
// heights scale with it whichever side that is.
TEST(TitleTexts, SizesFollowTheShorterSide) {
    std::vector<double> reference;
    for (const TitleCase& c : kTitleCases) {
        WorldFrame frame(c.width, c.height);
        frame.clearScene();
        GameSysProbe::camera(frame.world()) = c.camera;
        frame.draw(0.0, 0.0);
        const std::vector<InkBox> rows = inkOfRows(frame, c.centres);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // As tall as it would be at 800 pixels to the shorter side.
            const double height = rows[i].height() * 800.0 / frame.side();
            if (reference.size() < rows.size()) {
                reference.push_back(height);
            } else {
                EXPECT_NEAR(height, reference[i], 3.0) << c.name << ", row " << i;
            }
        }
    }
    // The title is the largest text: 30 units against 10 and 12.
    EXPECT_GT(reference[1], 2.0 * reference[0]);
    EXPECT_GT(reference[1], 2.0 * reference[2]);
}

// ---- Playing: the score -----------------------------------------------------

struct CornerCase {
    const char* name;
    int width;
    int height;
    cpVect camera;
};

std::ostream& operator<<(std::ostream& out, const CornerCase& c) {
    return out << c.name;
}

class ScoreCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(ScoreCorner, InkBoxStartsAtPixel20_20) {
    const CornerCase& c = GetParam();
    WorldFrame frame(c.width, c.height);
    GameSysProbe::state(frame.world()) = GameState::Playing;
    frame.clearScene();
    GameSysProbe::camera(frame.world()) = c.camera;
    frame.draw(0.0, 0.0);

    const InkBox score = frame.ink(0, 0, c.width, c.height);
    ASSERT_FALSE(score.empty());
    EXPECT_NEAR(score.left, 20, 1);
    EXPECT_NEAR(score.top, 20, 1);
    // A row of eight digits.
    EXPECT_GT(score.width(), score.height() * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreCorner,
    ::testing::Values(CornerCase{"Landscape", 1280, 800, cpvzero},
                      CornerCase{"LandscapeCamera", 1280, 800, cpv(37.3, -21.9)},
                      CornerCase{"WideFarCamera", 1600, 600, kFarCamera},
                      CornerCase{"TallCamera", 600, 1000, cpv(-12.5, 40.0)},
                      CornerCase{"OddSizes", 801, 577, cpv(3.3, 3.3)}),
    [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

// A surface with the same view, flipped for text as the screens flip it,
// white with black ink: what one text alone looks like.
class TextReference {
public:
    explicit TextReference(const WorldFrame& frame)
        : m_surface(
              Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, frame.width(), frame.height())),
          m_context(Cairo::Context::create(m_surface)), m_width(frame.width()) {
        m_context->set_source_rgb(1.0, 1.0, 1.0);
        m_context->paint();
        m_context->set_matrix(frame.view());
        m_context->scale(1.0, -1.0);
        m_context->set_source_rgb(0.0, 0.0, 0.0);
    }

    void text(const std::string& text, double size, double x, double y, bool centred) {
        drawText(m_context, text, size, x, y, centred);
        m_surface->flush();
    }

    // Pixels of rows [y0, y1) in which frame and reference differ by more
    // than 2 in a channel.
    int differences(const WorldFrame& frame, int y0, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = m_surface->get_data() + y * m_surface->get_stride();
            for (int x = 0; x < m_width; ++x) {
                const Rgb8 p = frame.at(x, y);
                const int r = row[4 * x + 2], g = row[4 * x + 1], b = row[4 * x];
                count += std::abs(p.r - r) > 2 || std::abs(p.g - g) > 2 || std::abs(p.b - b) > 2;
            }
        }
        return count;
    }

private:
    Cairo::RefPtr<Cairo::ImageSurface> m_surface;
    Cairo::RefPtr<Cairo::Context> m_context;
    int m_width;
};

struct ScoreCase {
    const char* name;
    std::uint64_t score;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const ScoreCase& c) {
    return out << c.name;
}

class ScoreText : public ::testing::TestWithParam<ScoreCase> {};

// Eight zero-padded digits; a score too large for them shows whole, never
// the low 32 bits read as a signed number.
TEST_P(ScoreText, ShownWhileAndAfterPlaying) {
    const ScoreCase& c = GetParam();
    WorldFrame frame(1280, 800);
    GameSysProbe::score(frame.world()) = c.score;
    GameSysProbe::camera(frame.world()) = kFarCamera;

    GameSysProbe::state(frame.world()) = GameState::Playing;
    frame.draw(0.0, 0.0);
    TextReference playing(frame);
    // Pixel (20, 20) is the world point (-77.5, 47.5) in this window.
    playing.text(c.text, 7.0, -77.5, 47.5, false);
    EXPECT_EQ(playing.differences(frame, 0, 800), 0) << "score " << c.text;

    // At t = 0.5 s the score row's alpha peaks at 1.
    GameSysProbe::state(frame.world()) = GameState::GameOver;
    frame.draw(0.5, 0.0);
    TextReference over(frame);
    over.text(std::string("1. ") + c.text, 10.0, 0.0, -12.0, true);
    EXPECT_EQ(over.differences(frame, 256, 352), 0) << "1. " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreText,
    ::testing::Values(ScoreCase{"Zero", 0, "00000000"}, ScoreCase{"Small", 250, "00000250"},
                      ScoreCase{"EightDigits", 99999999, "99999999"},
                      ScoreCase{"NineDigits", 100000000, "100000000"},
                      ScoreCase{"Past31Bits", 2147483649ull, "2147483649"},
                      ScoreCase{"Past32Bits", 4294967546ull, "4294967546"},
                      ScoreCase{"Largest", std::numeric_limits<std::uint64_t>::max(),
                                "18446744073709551615"}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

// More digits, more ink: the whole number is drawn, not cut to eight.
TEST(ScoreText, InkGrowsWithTheDigits) {
    int previous = 0;
    for (std::uint64_t score : {99999999ull, 999999999ull, 9999999999ull}) {
        WorldFrame frame(1280, 800);
        GameSysProbe::state(frame.world()) = GameState::Playing;
        GameSysProbe::camera(frame.world()) = kFarCamera;
        GameSysProbe::score(frame.world()) = score;
        frame.draw(0.0, 0.0);
        const InkBox ink = frame.ink(0, 0, 1280, 800);
        EXPECT_GT(ink.width(), previous + 20) << score;
        EXPECT_NEAR(ink.left, 20, 1) << score;
        previous = ink.width();
    }
}

// ---- Game over --------------------------------------------------------------

struct GameOverCase {
    const char* name;
    int width;
    int height;
    // GAME OVER, 1. score, 2., 3., 4., restart.
    std::vector<Point> centres;
};

std::ostream& operator<<(std::ostream& out, const GameOverCase& c) {
    return out << c.name;
}

class GameOverTexts : public ::testing::TestWithParam<GameOverCase> {};

TEST_P(GameOverTexts, FixedOnTheWindowsCentreLine) {
    const GameOverCase& c = GetParam();
    WorldFrame frame(c.width, c.height);
    GameSysProbe::state(frame.world()) = GameState::GameOver;
    GameSysProbe::camera(frame.world()) = kFarCamera;
    frame.draw(0.5, 0.0);

    const std::vector<InkBox> rows = inkOfRows(frame, c.centres);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i].empty()) << "row " << i;
        EXPECT_NEAR(rows[i].centreX(), c.centres[i].x, 2.0) << "row " << i;
        EXPECT_NEAR(rows[i].centreY(), c.centres[i].y, 2.0) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameOverTexts,
    ::testing::Values(
        GameOverCase{"Landscape1280x800",
                     1280,
                     800,
                     {{640, 120}, {640, 304}, {640, 400}, {640, 496}, {640, 592}, {640, 720}}},
        // 6 pixels to the unit, centre (800, 300).
        GameOverCase{"Wide1600x600",
                     1600,
                     600,
                     {{800, 90}, {800, 228}, {800, 300}, {800, 372}, {800, 444}, {800, 540}}}),
    [](const ::testing::TestParamInfo<GameOverCase>& info) { return info.param.name; });

// The score row pulses as 0.6 + 0.4 sin(pi t). Black at alpha a over white
// leaves 255 (1 - a) in the glyphs' fully covered cores.
TEST(GameOverTexts, ScoreRowPulses) {
    const struct {
        double t;
        double alpha;
    } cases[] = {{0.0, 0.6}, {0.5, 1.0}, {1.0, 0.6}, {1.5, 0.2}, {2.5, 1.0}};
    WorldFrame frame(1280, 800);
    GameSysProbe::state(frame.world()) = GameState::GameOver;
    GameSysProbe::camera(frame.world()) = kFarCamera;
    for (const auto& c : cases) {
        frame.draw(c.t, 0.0);
        // The band of the "1. " row only, centre 304.
        EXPECT_NEAR(frame.darkest(0, 256, 1280, 352), 255.0 * (1.0 - c.alpha), 2.0) << c.t;
        // The fixed rows stay black.
        EXPECT_EQ(frame.darkest(0, 372, 1280, 428), 0) << c.t;
    }
}

// ---- What draw leaves on the context ----------------------------------------

struct LeftCase {
    const char* name;
    GameState state;
    double alpha;
    bool cameraStays;
};

std::ostream& operator<<(std::ostream& out, const LeftCase& c) {
    return out << c.name;
}

class ContextLeft : public ::testing::TestWithParam<LeftCase> {};

// Every object's transform ends with its restore; what stays is the camera
// shift (undone again for the texts fixed on the window), the flip for the
// texts, black, the link's line width and the texts' font face.
TEST_P(ContextLeft, AsTheScreenTextsLeaveIt) {
    const LeftCase& c = GetParam();
    WorldFrame frame(1280, 800);
    GameSys& world = frame.world();
    GameSysProbe::state(world) = c.state;
    const cpVect camera = cpv(3.0, -4.0);
    GameSysProbe::camera(world) = camera;
    // Objects moving and turning, so that a lost restore would show.
    frame.place(1, cpv(5.0, -10.0), cpv(3.0, 1.0), 0.5, 2.0);
    frame.place(2, cpv(12.0, 17.0), cpv(-2.0, 4.0), 0.3, -1.0);
    const Cairo::RefPtr<Cairo::Context>& context = frame.context();

    context->save();
    world.draw(context, 0.25, 0.01);

    Cairo::Matrix expected = frame.view();
    if (c.cameraStays) {
        expected = Cairo::translation_matrix(-camera.x, -camera.y) * expected;
    }
    expected = Cairo::scaling_matrix(1.0, -1.0) * expected;
    Cairo::Matrix left;
    context->get_matrix(left);
    EXPECT_NEAR(left.xx, expected.xx, 1e-9);
    EXPECT_NEAR(left.yx, expected.yx, 1e-9);
    EXPECT_NEAR(left.xy, expected.xy, 1e-9);
    EXPECT_NEAR(left.yy, expected.yy, 1e-9);
    EXPECT_NEAR(left.x0, expected.x0, 1e-9);
    EXPECT_NEAR(left.y0, expected.y0, 1e-9);

    auto source = Cairo::RefPtr<Cairo::SolidPattern>::cast_dynamic(context->get_source());
    ASSERT_TRUE(source);
    double r = 1, g = 1, b = 1, a = 0;
    source->get_rgba(r, g, b, a);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_NEAR(a, c.alpha, 1e-9);
    EXPECT_EQ(context->get_line_width(), 1.0);

    // cairomm hands back a plain font face; its kind and family are asked of cairo.
    cairo_font_face_t* face = context->get_font_face()->cobj();
    ASSERT_EQ(cairo_font_face_get_type(face), CAIRO_FONT_TYPE_TOY);
    EXPECT_STREQ(cairo_toy_font_face_get_family(face), "Gotham Rounded Bold");
    EXPECT_EQ(cairo_toy_font_face_get_slant(face), CAIRO_FONT_SLANT_NORMAL);
    EXPECT_EQ(cairo_toy_font_face_get_weight(face), CAIRO_FONT_WEIGHT_NORMAL);

    // Saves and restores inside draw pair up: one restore brings back the view.
    context->restore();
    context->get_matrix(left);
    const Cairo::Matrix& view = frame.view();
    EXPECT_EQ(left.xx, view.xx);
    EXPECT_EQ(left.yy, view.yy);
    EXPECT_EQ(left.x0, view.x0);
    EXPECT_EQ(left.y0, view.y0);
}

INSTANTIATE_TEST_SUITE_P(Table, ContextLeft,
                         ::testing::Values(LeftCase{"Title", GameState::Title, 1.0, true},
                                           LeftCase{"Playing", GameState::Playing, 1.0, false},
                                           // 0.6 + 0.4 sin(pi / 4)
                                           LeftCase{"GameOver", GameState::GameOver,
                                                    0.6 + 0.4 * std::sin(kPi * 0.25), false}),
                         [](const ::testing::TestParamInfo<LeftCase>& info) {
                             return info.param.name;
                         });

// ---- Input ------------------------------------------------------------------

// Counts the world lock's takes and releases, checks that they alternate,
// and runs a look at the world at each.
struct LockSpy {
    int locks = 0;
    int unlocks = 0;
    bool held = false;
    bool misordered = false;
    std::function<void()> onLock;
    std::function<void()> onUnlock;

    void attach(GameSys& world) {
        world.setWorldLock(
            [this] {
                misordered |= held;
                held = true;
                ++locks;
                if (onLock) {
                    onLock();
                }
            },
            [this] {
                misordered |= !held;
                held = false;
                ++unlocks;
                if (onUnlock) {
                    onUnlock();
                }
            });
    }
};

// What the input may change in an object.
struct ObjectState {
    bool alive;
    double deathTime;
    cpVect force;
};

class Input : public ::testing::Test {
protected:
    Input() : m_world(1280, 800, Cairo::Matrix(8.0, 0.0, 0.0, -8.0, 640.0, 400.0)) {
        m_world.start();
        // One step of the title screen: the enemies pull towards the disc.
        m_world.step(2.5, kStep);
        m_spy.attach(m_world);
    }
    ~Input() override { m_world.stop(); }

    std::vector<ObjectState> objects() {
        std::vector<ObjectState> states;
        for (const auto& object : GameSysProbe::objects(m_world)) {
            states.push_back(ObjectState{object->isAlive(), GameObjectProbe::deathTime(*object),
                                         cpBodyGetForce(object->body())});
        }
        return states;
    }

    int aliveEnemies() {
        int alive = 0;
        const auto& all = GameSysProbe::objects(m_world);
        for (std::size_t i = 2; i < all.size(); ++i) {
            alive += all[i]->isAlive();
        }
        return alive;
    }

    GameSys m_world;
    NullDisplay m_display;
    LockSpy m_spy;
};

TEST_F(Input, SpaceReleasedOnTheTitleStartsTheGameAndKillsTheTitleEnemies) {
    const std::vector<ObjectState> before = objects();
    ASSERT_EQ(before.size(), 12u);
    GameState stateAtLock = GameState::GameOver;
    GameState stateAtUnlock = GameState::GameOver;
    int aliveAtLock = -1;
    int aliveAtUnlock = -1;
    m_spy.onLock = [&] {
        stateAtLock = GameSysProbe::state(m_world);
        aliveAtLock = aliveEnemies();
    };
    m_spy.onUnlock = [&] {
        stateAtUnlock = GameSysProbe::state(m_world);
        aliveAtUnlock = aliveEnemies();
    };

    m_world.keyReleased(m_display, PixelToaster::Key::Space);

    EXPECT_EQ(GameSysProbe::state(m_world), GameState::Playing);
    const std::vector<ObjectState> after = objects();
    ASSERT_EQ(after.size(), 12u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(after[i].alive) << i;
        EXPECT_EQ(after[i].deathTime, before[i].deathTime) << i;
        EXPECT_TRUE(cpveql(after[i].force, before[i].force)) << i;
    }
    for (std::size_t i = 2; i < after.size(); ++i) {
        EXPECT_FALSE(after[i].alive) << i;
        // The latest step began at 2.5 s.
        EXPECT_EQ(after[i].deathTime, 3.5) << i;
        // The fall force joins the chase force, which stays.
        const double mass = cpBodyGetMass(GameSysProbe::objects(m_world)[i]->body());
        ASSERT_NE(before[i].force.x, 0.0) << "no chase force to keep";
        EXPECT_EQ(after[i].force.x, before[i].force.x) << i;
        EXPECT_DOUBLE_EQ(after[i].force.y, before[i].force.y - 200.0 * mass) << i;
    }

    // One take and one release, with the whole change in between.
    EXPECT_EQ(m_spy.locks, 1);
    EXPECT_EQ(m_spy.unlocks, 1);
    EXPECT_FALSE(m_spy.misordered);
    EXPECT_EQ(stateAtLock, GameState::Title);
    EXPECT_EQ(aliveAtLock, 10);
    EXPECT_EQ(stateAtUnlock, GameState::Playing);
    EXPECT_EQ(aliveAtUnlock, 0);
}

struct NoChangeCase {
    const char* name;
    GameState state;
    PixelToaster::Key::Code key;
    enum { Released, Down, Pressed } event;
    // Whether the world lock is taken (released space on another screen).
    int locks;
};

std::ostream& operator<<(std::ostream& out, const NoChangeCase& c) {
    return out << c.name;
}

class KeyChangesNothing : public Input, public ::testing::WithParamInterface<NoChangeCase> {};

TEST_P(KeyChangesNothing, LeavesScreenAndEnemiesAlone) {
    const NoChangeCase& c = GetParam();
    GameSysProbe::state(m_world) = c.state;
    const std::vector<ObjectState> before = objects();

    PixelToaster::Listener& listener = m_world;
    switch (c.event) {
    case NoChangeCase::Released:
        listener.keyReleased(m_display, c.key);
        break;
    case NoChangeCase::Down:
        listener.keyDown(m_display, c.key);
        break;
    case NoChangeCase::Pressed:
        listener.keyPressed(m_display, c.key);
        break;
    }

    EXPECT_EQ(GameSysProbe::state(m_world), c.state);
    const std::vector<ObjectState> after = objects();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].alive, before[i].alive) << i;
        EXPECT_EQ(after[i].deathTime, before[i].deathTime) << i;
        EXPECT_TRUE(cpveql(after[i].force, before[i].force)) << i;
    }
    EXPECT_EQ(m_spy.locks, c.locks);
    EXPECT_EQ(m_spy.unlocks, c.locks);
    EXPECT_FALSE(m_spy.misordered);
}

using Key = PixelToaster::Key;
INSTANTIATE_TEST_SUITE_P(
    Table, KeyChangesNothing,
    ::testing::Values(
        NoChangeCase{"EnterOnTitle", GameState::Title, Key::Enter, NoChangeCase::Released, 0},
        NoChangeCase{"EscapeOnTitle", GameState::Title, Key::Escape, NoChangeCase::Released, 0},
        NoChangeCase{"LetterSOnTitle", GameState::Title, static_cast<Key::Code>('S'),
                     NoChangeCase::Released, 0},
        NoChangeCase{"UndefinedOnTitle", GameState::Title, Key::Undefined, NoChangeCase::Released,
                     0},
        NoChangeCase{"NeighbourOfSpace", GameState::Title, static_cast<Key::Code>(33),
                     NoChangeCase::Released, 0},
        NoChangeCase{"SpaceDownOnTitle", GameState::Title, Key::Space, NoChangeCase::Down, 0},
        NoChangeCase{"SpacePressedOnTitle", GameState::Title, Key::Space, NoChangeCase::Pressed, 0},
        NoChangeCase{"SpaceWhilePlaying", GameState::Playing, Key::Space, NoChangeCase::Released,
                     1},
        NoChangeCase{"SpaceOnGameOver", GameState::GameOver, Key::Space, NoChangeCase::Released,
                     1}),
    [](const ::testing::TestParamInfo<NoChangeCase>& info) { return info.param.name; });

TEST_F(Input, MouseMovedStoresTheWholeRecordUnderTheLock) {
    const PixelToaster::MouseState records[] = {
        {true, false, true, 123.5f, -7.25f},
        {false, true, false, 1e6f, 0.125f},
        {false, false, false, 0.0f, 799.0f},
    };
    PixelToaster::MouseState atLock{};
    m_spy.onLock = [&] { atLock = GameSysProbe::mouse(m_world); };
    PixelToaster::MouseState previous = GameSysProbe::mouse(m_world);
    int calls = 0;
    for (const PixelToaster::MouseState& m : records) {
        m_world.mouseMoved(m_display, m);
        ++calls;
        const PixelToaster::MouseState& stored = GameSysProbe::mouse(m_world);
        EXPECT_EQ(stored.left, m.left);
        EXPECT_EQ(stored.middle, m.middle);
        EXPECT_EQ(stored.right, m.right);
        EXPECT_EQ(stored.x, m.x);
        EXPECT_EQ(stored.y, m.y);
        // Stored only once the lock was held.
        EXPECT_EQ(atLock.x, previous.x);
        EXPECT_EQ(atLock.y, previous.y);
        EXPECT_EQ(m_spy.locks, calls);
        EXPECT_EQ(m_spy.unlocks, calls);
        previous = m;
    }
    EXPECT_FALSE(m_spy.misordered);
}

} // namespace
