// One drawn frame of a world in play, against one bare paint of the same
// surface.

#include "Probes.h"
#include "Scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

} // namespace

BENCHMARK(BM_Paint)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw)
    ->Args({1280, 800, 10})
    ->Args({1280, 800, 100})
    ->Args({1920, 1080, 10})
    ->Args({1920, 1080, 100})
    ->Unit(benchmark::kMicrosecond);
