// One fixed step of a world in play at the highest level.

#include "Probes.h"
#include "Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <set>

namespace {

constexpr double kBudget = 1.0 / 120.0;

// The pairs of shapes in contact: what the solver works through.
double contacts(cpSpace* space) {
    std::set<cpArbiter*> arbiters;
    cpSpaceEachBody(
        space,
        [](cpBody* body, void* data) {
            cpBodyEachArbiter(
                body,
                [](cpBody*, cpArbiter* arbiter, void* set) {
                    static_cast<std::set<cpArbiter*>*>(set)->insert(arbiter);
                },
                data);
        },
        &arbiters);
    return static_cast<double>(arbiters.size());
}

void BM_Step(benchmark::State& state) {
    const Frame frame(1280, 800);
    Scene scene(frame, static_cast<std::size_t>(state.range(0)));
    double enemies = 0.0;
    double timed = 0.0;
    for (auto _ : state) {
        // The mouse and the hold stay outside the time: only the step counts.
        scene.steer();
        const auto begin = std::chrono::steady_clock::now();
        scene.step();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
        timed += seconds;
        enemies += static_cast<double>(scene.enemies());
        scene.hold();
    }
    state.counters["contacts"] = contacts(GameSysProbe::space(scene.world()));
    state.counters["enemies"] = benchmark::Counter(enemies, benchmark::Counter::kAvgIterations);
    // The time per step over the 1/120 s budget.
    const double perStep = timed / static_cast<double>(state.iterations());
    state.counters["of_budget"] = perStep / kBudget;
}

} // namespace

BENCHMARK(BM_Step)->Arg(10)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);
