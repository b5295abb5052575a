/*
 * Runs the game world: start builds the space and its objects, and stop tears them down. Each
 * fixed step spawns, updates objects, steers the mouse body, moves the camera, steps the space,
 * removes expired enemies and checks for game over. m_objects keeps the disc at index 0 and the
 * hammer at 1, with enemies after them, and spawning, removal, killing and collision code all rely
 * on that order. Contacts reach collisionBegin through the begin handlers, which deal damage, set
 * the red flash and add to the score. Input callbacks change the mouse record and the screen under
 * the world lock when one is set.
 */
#include "GameSys.h"

#include "ButterEnemyObject.h"
#include "HammerObject.h"
#include "PhysicsCompat.h"
#include "PlayerObject.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The disc starts at the origin, and start takes the mouse joint's anchor on the disc from its
// position there.
constexpr double kPlayerMass = 10.0;
constexpr double kPlayerRadius = 4.0;
constexpr cpVect kPlayerStart = {0.0, 0.0};
constexpr double kHammerMass = 20.0;
constexpr double kHammerSize = 7.0;
constexpr cpVect kHammerStart = {0.0, -12.0};
// The title enemies stand at (10..19, 17).
constexpr int kTitleEnemyCount = 10;
constexpr double kTitleEnemyFirstX = 10.0;
constexpr double kTitleEnemyY = 17.0;
constexpr std::uint64_t kMaxDifficulty = 100;
// A fixed seed, so each run draws the same random sequence.
constexpr std::mt19937_64::result_type kRandomSeed = 5489u;
constexpr double kPi = 3.141592653589793;
// The score's ink box has its top-left corner at this window pixel.
constexpr double kScoreCorner = 20.0;

// Holds the world lock, taken as a renderer takes it, for one scope; does
// nothing when the world has no lock (a world driven without a stepper).
class RendererLock {
public:
    RendererLock(const std::function<void()>& lock, const std::function<void()>& unlock)
        : m_unlock(unlock) {
        if (lock) {
            lock();
        }
    }
    ~RendererLock() {
        if (m_unlock) {
            m_unlock();
        }
    }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

private:
    // Refers to the world's own member, so the unlock that runs at scope end is whatever
    // setWorldLock last stored.
    const std::function<void()>& m_unlock;
};

// At least eight digits, zero-padded; larger scores show whole.
std::string scoreText(std::uint64_t score) {
    // 24 bytes hold the 20 digits of the largest 64-bit value plus the terminator; 1234 prints as
    // 00001234.
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIu64, score);
    return text;
}

} // namespace

void drawText(Cairo::RefPtr<Cairo::Context> context, const std::string& text, double size, double x,
              double y, bool centred) {
    context->select_font_face(kFontFamily, Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    context->set_font_size(size);
    Cairo::TextExtents ink;
    context->get_text_extents(text, ink);
    if (centred) {
        // The bearing is subtracted so that the ink box, not the pen origin, is centred: with
        // width 40 and x_bearing 2 at x 0, the pen starts at -22 and the ink spans -20 to 20.
        context->move_to(x - ink.width / 2.0 - ink.x_bearing, y - ink.height / 2.0 - ink.y_bearing);
    } else {
        context->move_to(x - ink.x_bearing, -y - ink.y_bearing);
    }
    context->show_text(text);
}

GameSys::GameSys(std::int32_t width, std::int32_t height, const Cairo::Matrix& view)
    : m_time(0.0), m_background{1.0, 1.0, 1.0}, m_space(nullptr), m_width(width), m_height(height),
      m_view(view), m_inverseView(view), m_mouse{}, m_mouseBody(nullptr), m_mouseJoint(nullptr),
      m_link(nullptr), m_camera(cpvzero), m_arena(cpBBNew(-105.0, -90.0, 105.0, 90.0)), m_walls{},
      m_flashTime(-std::numeric_limits<double>::infinity()), m_score(0), m_state(GameState::Title),
      m_random(kRandomSeed) {
    m_inverseView.invert();
    // Integer halving: an 801-pixel-wide window puts the mouse at x 400.
    m_mouse.x = static_cast<float>(width / 2);
    m_mouse.y = static_cast<float>(height / 2);
}

GameSys::~GameSys() {
    // Released in array order before the vector goes, so the disc, still shared by each enemy, is
    // freed only after the last of them.
    for (auto& object : m_objects) {
        object.reset();
    }
}

void GameSys::setWorldLock(std::function<void()> lockForDrawing, std::function<void()> unlock) {
    m_lockForDrawing = std::move(lockForDrawing);
    m_unlock = std::move(unlock);
}

void GameSys::keyReleased(PixelToaster::DisplayInterface&, PixelToaster::Key::Code key) {
    if (key != kStartKey) {
        return;
    }
    // Taken only for the start key, and before the state is read, so the screen change and the
    // kills happen as one step under the lock.
    RendererLock lock(m_lockForDrawing, m_unlock);
    if (m_state != GameState::Title) {
        return;
    }
    m_state = GameState::Playing;
    // The title enemies die here, fall, and are removed kDeathDelay later.
    killEnemies();
}

void GameSys::mouseMoved(PixelToaster::DisplayInterface&, const PixelToaster::MouseState& mouse) {
    RendererLock lock(m_lockForDrawing, m_unlock);
    m_mouse = mouse;
}

void GameSys::start() {
    m_space = physics::newSpace();
    cpSpaceSetDamping(m_space, kSpaceDamping);

    // Pushed first and second, so the rest of the class finds the disc at index 0 and the hammer
    // at index 1.
    auto disc = std::make_shared<PlayerObject>(kPlayerMass, kPlayerRadius, kPlayerStart);
    m_objects.push_back(disc);
    auto hammer =
        std::make_shared<HammerObject>(kHammerMass, kHammerSize, kHammerSize, kHammerStart);
    m_objects.push_back(hammer);
    for (int i = 0; i < kTitleEnemyCount; ++i) {
        const cpVect position = cpv(kTitleEnemyFirstX + i, kTitleEnemyY);
        m_objects.push_back(
            std::make_shared<ButterEnemyObject>(disc, kEnemyMass, kEnemySize, position));
    }

    // The link joins the disc's centre to the hammer's anchor; draw reads both anchors back from
    // this joint.
    m_link = cpPinJointNew(disc->body(), hammer->body(), cpvzero, kHammerLinkAnchor);
    cpSpaceAddConstraint(m_space, m_link);

    // Each object's shapes are created before its body joins the space, as addToSpace requires.
    for (const auto& object : m_objects) {
        object->addToSpace(m_space);
        cpSpaceAddBody(m_space, object->body());
    }

    // A kinematic body that steerMouse moves; the pivot joint drags the disc after it with at most
    // kMouseMaxForce.
    m_mouseBody = physics::newInfiniteBody();
    // The disc's local point for the world origin; with the disc starting at the origin, this is
    // its centre.
    const cpVect anchor = cpBodyWorldToLocal(disc->body(), cpvzero);
    m_mouseJoint = cpPivotJointNew2(m_mouseBody, disc->body(), cpvzero, anchor);
    cpConstraintSetMaxForce(m_mouseJoint, kMouseMaxForce);
    cpSpaceAddConstraint(m_space, m_mouseJoint);

    const double l = m_arena.l, b = m_arena.b, r = m_arena.r, t = m_arena.t;
    cpBody* ground = cpSpaceGetStaticBody(m_space);
    // Each wall runs past both corners, so neighbouring segments overlap: the left wall spans y 91
    // to -91 for an arena from -90 to 90.
    m_walls[0] =
        cpSegmentShapeNew(ground, cpv(l, t + kWallOverhang), cpv(l, b - kWallOverhang), 0.0);
    m_walls[1] =
        cpSegmentShapeNew(ground, cpv(l - kWallOverhang, b), cpv(r + kWallOverhang, b), 0.0);
    m_walls[2] =
        cpSegmentShapeNew(ground, cpv(r, t + kWallOverhang), cpv(r, b - kWallOverhang), 0.0);
    m_walls[3] =
        cpSegmentShapeNew(ground, cpv(l - kWallOverhang, t), cpv(r + kWallOverhang, t), 0.0);
    for (cpShape* wall : m_walls) {
        cpShapeSetFriction(wall, kWallFriction);
        // Null user data is how collisionBegin tells a wall from an object.
        cpShapeSetUserData(wall, nullptr);
        cpShapeSetCollisionType(wall, static_cast<cpCollisionType>(CollisionType::Wall));
        cpSpaceAddShape(m_space, wall);
    }

    const auto wall = static_cast<cpCollisionType>(CollisionType::Wall);
    const auto enemy = static_cast<cpCollisionType>(CollisionType::Enemy);
    const auto player = static_cast<cpCollisionType>(CollisionType::Player);
    // Three pairs, each with the enemy type second; other pairs collide without a handler.
    physics::addBeginHandler(m_space, wall, enemy, collisionBeginHandler, this);
    physics::addBeginHandler(m_space, enemy, enemy, collisionBeginHandler, this);
    physics::addBeginHandler(m_space, player, enemy, collisionBeginHandler, this);
}

void GameSys::stop() {
    // Array order: the disc goes with the last enemy's share in it.
    for (auto& object : m_objects) {
        object.reset();
    }
    m_objects.clear();
    // The walls go too, so that a run leaves nothing behind.
    for (cpShape*& wall : m_walls) {
        physics::removeAndFree(wall);
        wall = nullptr;
    }
    cpSpaceFree(m_space);
    m_space = nullptr;
    cpConstraintFree(m_mouseJoint);
    m_mouseJoint = nullptr;
    cpConstraintFree(m_link);
    m_link = nullptr;
    cpBodyFree(m_mouseBody);
    m_mouseBody = nullptr;
}

void GameSys::step(double t, double dt) {
    m_time = t;

    // The score's thousands plus its tens digit: the level drops back each
    // time the tens digit comes round to 0.
    std::uint64_t difficulty = m_score / 1000 + (m_score % 100) / 10;
    // Example: score 2345 gives 2 + 4 = 6. A score below 10 gives 0, which becomes 1 so that one
    // enemy may exist.
    if (difficulty > kMaxDifficulty) {
        difficulty = kMaxDifficulty;
    } else if (difficulty == 0) {
        difficulty = 1;
    }

    if (m_state == GameState::Playing) {
        // Spawning comes before the update loop, so a new enemy is updated in this same step.
        spawnEnemy(difficulty, dt);
    }

    // Indices, not iterators: an object's update may not touch the array,
    // but the extra reference keeps it alive for the call all the same.
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const std::shared_ptr<GameObject> object = m_objects[i];
        object->update(t, dt);
    }

    // Runs after the updates and before the space step, so the joint target and the camera follow
    // this step's positions.
    steerMouse(dt);
    moveCamera(dt);
    cpSpaceStep(m_space, dt);
    // Removal waits until the space step is over, so no shape leaves the space while its contacts
    // are being handled.
    removeDeadEnemies(t);

    // The disc's death ends the game: the screen moves on and every remaining enemy is killed.
    if (m_state == GameState::Playing && !m_objects[0]->isAlive()) {
        m_state = GameState::GameOver;
        killEnemies();
    }
}

double GameSys::uniform() {
    return (static_cast<double>(m_random()) + 0.0) * 0x1p-64;
}

void GameSys::spawnEnemy(std::uint64_t difficulty, double dt) {
    // Counts everything after the disc and hammer, including dead enemies still falling until
    // removeDeadEnemies drops them.
    const std::size_t enemies = m_objects.size() - 2;
    if (enemies >= difficulty) {
        return;
    }
    // The chance per step is difficulty × kSpawnRate × dt: difficulty 6 at dt 1/60 gives 0.01,
    // about one spawn per 100 steps.
    if (!((static_cast<double>(difficulty) * kSpawnRate) * dt > uniform())) {
        return;
    }
    const cpVect p = cpBodyGetPosition(m_objects[0]->body());
    double x = 0.0;
    double y = 0.0;
    // y is drawn before x; that order decides which engine output becomes which coordinate.
    const auto drawPoint = [&] {
        y = uniform() * (m_arena.t - m_arena.b) + m_arena.b;
        x = uniform() * (m_arena.r - m_arena.l) + m_arena.l;
    };
    drawPoint();
    // Redraws anywhere in the arena until the point lies at least kSpawnClearance from the disc.
    while ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) < kSpawnClearance * kSpawnClearance) {
        drawPoint();
    }
    auto enemy =
        std::make_shared<ButterEnemyObject>(m_objects[0], kEnemyMass, kEnemySize, cpv(x, y));
    enemy->addToSpace(m_space);
    cpSpaceAddBody(m_space, enemy->body());
    m_objects.push_back(std::move(enemy));
}

void GameSys::steerMouse(double dt) {
    // Mouse pixel to world point: the inverse view first, then the camera offset that draw
    // subtracts.
    double tx = static_cast<double>(m_mouse.x);
    double ty = static_cast<double>(m_mouse.y);
    m_inverseView.transform_point(tx, ty);
    tx += m_camera.x;
    ty += m_camera.y;
    const cpVect o = cpBodyGetPosition(m_mouseBody);
    // Each step the mouse body moves 99% of the way to the target.
    const cpVect n = cpv(tx * kMouseSmoothing + (1.0 - kMouseSmoothing) * o.x,
                         ty * kMouseSmoothing + (1.0 - kMouseSmoothing) * o.y);
    cpBodySetPosition(m_mouseBody, n);
    // The displacement times the step, not divided by it: the joint does
    // the dragging, this only feeds its velocity term a little.
    cpBodySetVelocity(m_mouseBody, cpvmult(cpvsub(n, o), dt));
}

void GameSys::moveCamera(double dt) {
    // The disc relative to the camera, converted into window pixels and measured from the window
    // centre.
    const cpVect disc = cpvsub(cpBodyGetPosition(m_objects[0]->body()), m_camera);
    double ex = disc.x;
    double ey = disc.y;
    m_view.transform_point(ex, ey);
    ex -= static_cast<double>(m_width / 2);
    ey -= static_cast<double>(m_height / 2);
    const double qx = static_cast<double>(m_width / 4);
    const double qy = static_cast<double>(m_height / 4);
    // Inside the dead zone the camera rests; beyond it, the overshoot past
    // the nearest multiple of the quarter window drives it.
    ex = std::fabs(ex) < qx ? 0.0 : std::fmod(ex, qx);
    ey = std::fabs(ey) < qy ? 0.0 : std::fmod(ey, qy);
    // Example for an 800-pixel width, where qx is 200: offset 150 gives 0, 250 and 450 both give
    // 50, and -250 gives -50 because fmod keeps the sign. The result then goes back to world units
    // as a distance, so the view's translation is ignored.
    m_inverseView.transform_distance(ex, ey);
    const double gain = kCameraGain * dt;
    // A signed square: the camera's speed grows with the square of the overshoot but keeps its
    // direction.
    m_camera.x += ex * std::fabs(ex) * gain;
    m_camera.y += ey * std::fabs(ey) * gain;
}

void GameSys::removeDeadEnemies(double t) {
    // Compacts in place from index 2, so the disc and hammer always stay and kept enemies keep
    // their order.
    std::size_t kept = 2;
    for (std::size_t i = 2; i < m_objects.size(); ++i) {
        GameObject& object = *m_objects[i];
        if (!object.isAlive() && object.timeLeft(t) <= 0.0) {
            // Released here, so the enemy's shape, spring and body go now rather than at resize.
            m_objects[i].reset();
        } else {
            if (kept != i) {
                m_objects[kept] = std::move(m_objects[i]);
            }
            ++kept;
        }
    }
    m_objects.resize(kept);
}

void GameSys::killEnemies() {
    for (std::size_t i = 2; i < m_objects.size(); ++i) {
        GameObject& enemy = *m_objects[i];
        // Uses the time of the last step; an enemy that is already dead gets a fresh death time
        // and a second fall force.
        enemy.die(m_time);
        // Added once; since forces persist and only a living enemy replaces its forces, the pull
        // stays on while it falls.
        enemy.addFallForce();
    }
}

cpBool GameSys::collisionBegin(cpArbiter* arbiter, cpSpace*) {
    // Handler order: the enemy is always the second shape.
    cpShape* firstShape = nullptr;
    cpShape* enemyShape = nullptr;
    cpArbiterGetShapes(arbiter, &firstShape, &enemyShape);
    // Null for a wall, because start sets each wall's user data to null.
    auto* first = static_cast<GameObject*>(cpShapeGetUserData(firstShape));
    auto* enemy = static_cast<GameObject*>(cpShapeGetUserData(enemyShape));
    // The first body's velocity minus the enemy's is the blow on the first shape; the enemy
    // receives its negation.
    const cpVect v = cpvsub(cpBodyGetVelocity(cpShapeGetBody(firstShape)),
                            cpBodyGetVelocity(cpShapeGetBody(enemyShape)));
    const bool playing = m_state == GameState::Playing;

    // The disc takes no blows on the title and game-over screens.
    if (first == m_objects[0].get()) {
        if (!playing) {
            return cpTrue;
        }
        if (enemy->isAlive()) {
            // Each blow from a living enemy moves the flash end kFlashHold past the later of now
            // and the current end: two blows at time 10, after an earlier flash has passed, leave
            // the end at 10.1.
            m_flashTime = (m_time > m_flashTime ? m_time : m_flashTime) + kFlashHold;
        }
        first->hit(enemy, v, m_time);
    } else if (first == m_objects[1].get() || first == nullptr) {
        // The hammer never takes a blow, and a wall has nothing to hurt.
    } else {
        if (!playing) {
            return cpTrue;
        }
        first->hit(enemy, v, m_time);
    }
    if (!playing) {
        return cpTrue;
    }

    // The enemy takes its blow first; only if it survives is the contact speed scored, so a
    // killing blow scores nothing.
    enemy->hit(first, cpvneg(v), m_time);
    if (enemy->isAlive()) {
        addScore(cpvlength(v));
    }
    return cpTrue;
}

void GameSys::addScore(double speed) {
    // The fraction is dropped contact by contact. A speed that is not a
    // number scores nothing, and the score stops at its largest value.
    if (!std::isfinite(speed)) {
        return;
    }
    // Example: a score of 10 and a speed of 3.7 sum to 13.7, and 13 is stored.
    const double sum = static_cast<double>(m_score) + speed;
    // At or past 2^64 the conversion would overflow, so the largest value is stored instead.
    constexpr double kLimit = 18446744073709551616.0; // 2^64
    m_score =
        sum >= kLimit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(sum);
}

void GameSys::draw(Cairo::RefPtr<Cairo::Context> context, double t, double lag) {
    // Full red up to the flash time, then back to white in 1/5 s.
    double u = (t - m_flashTime) * kFlashFadeRate;
    // Written so that a NaN clears to white as well. Before the flash end, u is negative and
    // clamps to 0 (full red). With m_flashTime still at -infinity, u is +infinity and clamps to 1
    // (white).
    if (!(u < 1.0)) {
        u = 1.0;
    } else if (u < 0.0) {
        u = 0.0;
    }
    // Stored as well as painted; the red component stays at 1.
    m_background.green = u;
    m_background.blue = u;
    context->set_source_rgb(m_background.red, u, u);
    context->paint();

    // From here until the screen texts, everything is drawn in world coordinates shifted by the
    // camera.
    context->translate(-m_camera.x, -m_camera.y);

    const double l = m_arena.l, b = m_arena.b, r = m_arena.r, top = m_arena.t;
    context->set_source_rgb(0.7, 0.7, 0.7);
    context->set_line_width(0.1);
    // Grid lines start at the left and bottom edges; the edges themselves are drawn next as the
    // outline.
    for (double x = l; x < r; x += kGridSpacing) {
        context->move_to(x, top);
        context->line_to(x, b);
        context->stroke();
    }
    for (double y = b; y < top; y += kGridSpacing) {
        context->move_to(l, y);
        context->line_to(r, y);
        context->stroke();
    }

    context->set_source_rgb(0.0, 0.0, 0.0);
    context->set_line_width(0.2);
    context->move_to(l, top);
    context->line_to(l, b);
    context->line_to(r, b);
    context->line_to(r, top);
    context->line_to(l, top);
    context->stroke();

    // Each link end is moved on by lag along its own point's velocity, matching how the bodies are
    // placed below.
    const auto linkEnd = [lag](cpBody* body, cpVect anchor) {
        return cpvadd(cpBodyLocalToWorld(body, anchor),
                      cpvmult(cpBodyGetVelocityAtLocalPoint(body, anchor), lag));
    };
    const cpVect p1 = linkEnd(cpConstraintGetBodyA(m_link), cpPinJointGetAnchorA(m_link));
    const cpVect p2 = linkEnd(cpConstraintGetBodyB(m_link), cpPinJointGetAnchorB(m_link));
    context->set_line_width(1.0);
    context->set_source_rgb(0.0, 0.0, 0.0);
    context->move_to(p1.x, p1.y);
    context->line_to(p2.x, p2.y);
    context->stroke();

    for (const auto& entry : m_objects) {
        // The copy keeps the object alive for the whole of its draw.
        const std::shared_ptr<GameObject> object = entry;
        const cpBody* body = object->body();
        const cpVect p = cpBodyGetPosition(body);
        const cpVect v = cpBodyGetVelocity(body);
        context->save();
        // Extrapolated for display only; the bodies themselves are not moved.
        context->translate(p.x + lag * v.x, p.y + lag * v.y);
        context->rotate(cpBodyGetAngle(body) + lag * cpBodyGetAngularVelocity(body));
        object->draw(context, t, lag);
        context->restore();
    }

    drawScreenTexts(context, t);
}

void GameSys::drawScreenTexts(Cairo::RefPtr<Cairo::Context> context, double t) {
    switch (m_state) {
    case GameState::Title:
        // These stay on their world points and slide with the camera.
        context->scale(1.0, -1.0);
        context->set_source_rgb(0.0, 0.0, 0.0);
        drawText(context, "Press SPACE to start", 10.0, 0.0, -30.0, true);
        drawText(context, "BLORVEN", 30.0, 0.0, 0.0, true);
        drawText(context, "Ysa Brell & Tolvar Mirk", 12.0, 0.0, 30.0, true);
        break;
    case GameState::Playing: {
        double px = kScoreCorner;
        double py = kScoreCorner;
        // The window pixel at kScoreCorner, taken back into camera-free world coordinates.
        m_inverseView.transform_point(px, py);
        const std::string score = scoreText(m_score);
        // Cancels the camera shift, so the score stays fixed in the window.
        context->translate(m_camera.x, m_camera.y);
        context->scale(1.0, -1.0);
        context->set_source_rgb(0.0, 0.0, 0.0);
        // Non-centred: the -y inside drawText undoes the flip, so the ink box's top-left corner
        // lands on that point.
        drawText(context, score, 7.0, px, py, false);
        break;
    }
    case GameState::GameOver: {
        const std::string score = scoreText(m_score);
        context->translate(m_camera.x, m_camera.y);
        context->scale(1.0, -1.0);
        context->set_source_rgb(0.0, 0.0, 0.0);
        drawText(context, "GAME OVER", 17.0, 0.0, -35.0, true);
        drawText(context, "2. 00000000", 10.0, 0.0, 0.0, true);
        drawText(context, "3. 00000000", 10.0, 0.0, 12.0, true);
        drawText(context, "4. 00000000", 10.0, 0.0, 24.0, true);
        drawText(context, "restart game to play again :(", 6.0, 0.0, 40.0, true);
        // The alpha swings between 0.2 and 1.0 every 2 s; it is set after the other lines, so only
        // the first place blinks.
        context->set_source_rgba(0.0, 0.0, 0.0, 0.6 + 0.4 * std::sin(kPi * t));
        drawText(context, "1. " + score, 10.0, 0.0, -12.0, true);
        break;
    }
    }
}

cpBool collisionBeginHandler(cpArbiter* arbiter, cpSpace* space, cpDataPointer userData) {
    // userData is the world pointer that start registered with each handler.
    return static_cast<GameSys*>(userData)->collisionBegin(arbiter, space);
}
