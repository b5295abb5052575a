#pragma once

#include "GameObject.h"
#include "PixelToaster.h"

#include <cairomm/context.h>
#include <cairomm/matrix.h>
#include <chipmunk/chipmunk.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The screens of a run; they only move forward.
enum class GameState : std::int32_t {
    Title = 0,
    Playing = 1,
    GameOver = 2,
};

// A background colour, each component 0 to 1.
struct Rgb {
    double red;
    double green;
    double blue;
};

// Velocity damping of the space: the fraction of velocity kept per second.
constexpr double kSpaceDamping = 0.3;
// Spawn chance per second for each difficulty level.
constexpr double kSpawnRate = 0.1;
// Least distance of a new enemy from the disc, world units.
constexpr double kSpawnClearance = 17.0;
// Weight of the mouse target against the mouse body's old position.
constexpr double kMouseSmoothing = 0.99;
// Camera speed per squared world unit of overshoot.
constexpr double kCameraGain = 0.75;
// Largest force with which the mouse joint drags the disc.
constexpr double kMouseMaxForce = 100000.0;
// How far each wall runs past the arena's corners, world units.
constexpr double kWallOverhang = 1.0;
constexpr double kWallFriction = 0.6;
// Where the link holds the hammer, in the hammer's own coordinates.
constexpr cpVect kHammerLinkAnchor = {0.0, 3.0};
// Red time added per blow of a living enemy on the disc, seconds.
constexpr double kFlashHold = 0.05;
// The red flash fades to white at this rate per second.
constexpr double kFlashFadeRate = 5.0;
// Grid spacing, world units.
constexpr double kGridSpacing = 15.0;
// Every spawned or title enemy.
constexpr double kEnemyMass = 2.0;
constexpr double kEnemySize = 8.0;
// The key that starts a game.
constexpr PixelToaster::Key::Code kStartKey = PixelToaster::Key::Space;
// Requested for every text; fontconfig substitutes where it is missing.
constexpr const char* kFontFamily = "Gotham Rounded Bold";

// Places one text: its ink box centred on (x, y), or (not centred) with the
// ink box's top-left corner at (x, -y). The caller has flipped y so that it
// grows down the screen, and sets colour and transform itself.
void drawText(Cairo::RefPtr<Cairo::Context> context, const std::string& text, double size, double x,
              double y, bool centred);

// The game world: the physics space and its objects, the camera, the score
// and the current screen. The display's listener: the key-up and mouse-move
// callbacks change it under the world lock.
class GameSys : public PixelToaster::Listener {
public:
    // Throws Cairo::logic_error when view cannot be inverted.
    GameSys(std::int32_t width, std::int32_t height, const Cairo::Matrix& view);
    ~GameSys() override;
    GameSys(const GameSys&) = delete;
    GameSys& operator=(const GameSys&) = delete;

    // Releasing space on the title screen starts the game.
    void keyReleased(PixelToaster::DisplayInterface& display, PixelToaster::Key::Code key) override;
    // Keeps the latest mouse record; the next step steers by it.
    void mouseMoved(PixelToaster::DisplayInterface& display,
                    const PixelToaster::MouseState& mouse) override;

    // How the input callbacks take and release the world lock as a renderer
    // does; without it they change the world directly.
    void setWorldLock(std::function<void()> lockForDrawing, std::function<void()> unlock);

    // Builds the physics world: space, disc, hammer, title enemies, link,
    // mouse body and joint, walls and contact handlers.
    void start();
    // Advances the world by one fixed step of dt that starts at time t.
    void step(double t, double dt);
    // Tears the physics world down.
    void stop();
    // Draws the frame for time t, every body moved on by lag seconds.
    void draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag);

    // The begin of a contact of an enemy with a wall, an enemy, the disc or
    // the hammer: blows, flash and score. Always lets the contact happen.
    cpBool collisionBegin(cpArbiter* arbiter, cpSpace* space);

private:
    // Kills every enemy at the current step time and lets it fall.
    void killEnemies();
    void spawnEnemy(std::uint64_t difficulty, double dt);
    void steerMouse(double dt);
    void moveCamera(double dt);
    void removeDeadEnemies(double t);
    // Adds a contact's speed to the score, truncated.
    void addScore(double speed);
    void drawScreenTexts(Cairo::RefPtr<Cairo::Context> context, double t);
    // A uniform variate on [0, 1] from one output of the engine.
    double uniform();

    double m_time;
    Rgb m_background;
    cpSpace* m_space;
    std::int32_t m_width;
    std::int32_t m_height;
    Cairo::Matrix m_view;
    Cairo::Matrix m_inverseView;
    PixelToaster::MouseState m_mouse;
    cpBody* m_mouseBody;
    cpConstraint* m_mouseJoint;
    cpConstraint* m_link;
    std::vector<std::shared_ptr<GameObject>> m_objects;
    cpVect m_camera;
    cpBB m_arena;
    std::array<cpShape*, 4> m_walls;
    double m_flashTime;
    std::uint64_t m_score;
    GameState m_state;
    std::mt19937_64 m_random;

    std::function<void()> m_lockForDrawing;
    std::function<void()> m_unlock;

    friend struct GameSysProbe;
};

// The physics library's begin callback; userData is the world.
cpBool collisionBeginHandler(cpArbiter* arbiter, cpSpace* space, cpDataPointer userData);
