// One drawn frame of a world in play, against one bare paint of the same
// surface; and frames drawn with and without the outlines across the frame's
// edge masked, in turn.

#include "Probes.h"
#include "RectangleStroker.h"
#include "Scene.h"

#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

// A look-ahead within the step, as the frame loop passes it.
constexpr double kLag = 0.004;
constexpr int kFloorSamples = 200;
// Half health: the gauge shows both of its sectors.
constexpr double kDiscHealth = 51.0;

double seconds(Clock::time_point begin, Clock::time_point end) {
    return std::chrono::duration<double>(end - begin).count();
}

// The cheapest full frame: one paint of the background.
void paint(const Cairo::RefPtr<Cairo::Context>& context) {
    context->save();
    context->set_source_rgb(1.0, 1.0, 1.0);
    context->paint();
    context->restore();
}

// Mean of one paint over a few runs of samples, the fastest run taken.
double paintFloor(const Frame& frame) {
    double best = 1.0;
    for (int run = 0; run < 5; ++run) {
        const auto begin = Clock::now();
        for (int i = 0; i < kFloorSamples; ++i) {
            paint(frame.context());
        }
        frame.surface()->flush();
        best = std::min(best, seconds(begin, Clock::now()) / kFloorSamples);
    }
    return best;
}

void BM_Paint(benchmark::State& state) {
    const Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        paint(frame.context());
    }
}

void BM_Draw(benchmark::State& state) {
    const Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Scene scene(frame, static_cast<std::size_t>(state.range(2)));
    GameObjectProbe::health(*GameSysProbe::objects(scene.world())[0]) = kDiscHealth;
    const double floor = paintFloor(frame);
    const Cairo::RefPtr<Cairo::Context>& context = frame.context();
    const auto begin = Clock::now();
    for (auto _ : state) {
        // The frame loop's bracket is part of a frame.
        context->save();
        scene.world().draw(context, scene.time(), kLag);
        context->restore();
    }
    frame.surface()->flush();
    const double perFrame = seconds(begin, Clock::now()) / static_cast<double>(state.iterations());
    state.counters["paint_us"] = floor * 1e6;
    state.counters["of_paint"] = perFrame / floor;
    state.counters["fps"] = 1.0 / perFrame;
}

// How many enemy outlines cross the frame's edge, part in and part out, as
// the frame draws them: each shape's corners where the drawing puts them.
int outlinesAcrossTheEdge(Scene& scene, const Frame& frame) {
    GameSys& world = scene.world();
    const cpVect camera = GameSysProbe::camera(world);
    const auto& objects = GameSysProbe::objects(world);
    int across = 0;
    for (std::size_t i = 2; i < objects.size(); ++i) {
        const cpBody* body = objects[i]->body();
        const cpShape* shape = GameObjectProbe::shape(static_cast<ButterEnemyObject&>(*objects[i]));
        const cpVect p = cpvadd(cpBodyGetPosition(body), cpvmult(cpBodyGetVelocity(body), kLag));
        const cpVect turn =
            cpvforangle(cpBodyGetAngle(body) + kLag * cpBodyGetAngularVelocity(body));
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        for (int k = 0; k < cpPolyShapeGetCount(shape); ++k) {
            const cpVect corner =
                cpvsub(cpvadd(p, cpvrotate(cpPolyShapeGetVert(shape, k), turn)), camera);
            double x = corner.x, y = corner.y;
            frame.view().transform_point(x, y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        const bool inside =
            left >= 0.0 && top >= 0.0 && right <= frame.width() && bottom <= frame.height();
        const bool outside =
            right <= 0.0 || bottom <= 0.0 || left >= frame.width() || top >= frame.height();
        across += !inside && !outside;
    }
    return across;
}

// Frames of a game in play, each drawn twice in turn: with the outlines
// across the frame's edge stroked the plain way (before) and cut in the mask
// (after). The world steps between frames, untimed, so that the outlines
// cross the edges wherever the game takes them.
void BM_DrawAcrossTheEdge(benchmark::State& state) {
    const Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Scene scene(frame, static_cast<std::size_t>(state.range(2)));
    const Cairo::RefPtr<Cairo::Context>& context = frame.context();
    double spent[2] = {0.0, 0.0};
    long across = 0;
    long frames = 0;
    for (auto _ : state) {
        scene.steer();
        scene.step();
        scene.hold();
        across += outlinesAcrossTheEdge(scene, frame);
        // Either order in turn, so that neither always draws into a warm cache.
        for (int k = 0; k < 2; ++k) {
            const int cut = (k + frames) % 2;
            RectangleStroker::setMaskAcrossClipEdges(cut == 1);
            const auto begin = Clock::now();
            context->save();
            scene.world().draw(context, scene.time(), kLag);
            context->restore();
            frame.surface()->flush();
            spent[cut] += seconds(begin, Clock::now());
        }
        ++frames;
    }
    RectangleStroker::setMaskAcrossClipEdges(true);
    const double n = static_cast<double>(frames);
    state.counters["before_us"] = spent[0] / n * 1e6;
    state.counters["after_us"] = spent[1] / n * 1e6;
    state.counters["after_of_before"] = spent[1] / spent[0];
    state.counters["across_edge"] = static_cast<double>(across) / n;
}

} // namespace

BENCHMARK(BM_Paint)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw)
    ->Args({1280, 800, 10})
    ->Args({1280, 800, 100})
    ->Args({1920, 1080, 10})
    ->Args({1920, 1080, 100})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawAcrossTheEdge)
    ->Args({1280, 800, 10})
    ->Args({1280, 800, 100})
    ->Args({1920, 1080, 10})
    ->Args({1920, 1080, 100})
    ->Unit(benchmark::kMicrosecond);
