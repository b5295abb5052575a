// The resident set of a long headless run at the highest level: enemies
// spawn up to the cap, die and are removed; a frame is drawn every few steps.

#include "Scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kRunTime = 30.0 * 60.0;
constexpr double kSampleInterval = 60.0;
constexpr int kStepsPerFrame = 12;
constexpr double kLag = 0.004;
constexpr double kMiB = 1024.0 * 1024.0;

// The resident set now, from the kernel's page counts.
double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB; // ru_maxrss is in KiB
}

void BM_LongRun(benchmark::State& state) {
    std::vector<double> samples;
    double peakEnemies = 0.0;
    for (auto _ : state) {
        const Frame frame(1280, 800);
        Scene scene(frame, 100);
        samples.push_back(residentMiB());
        long step = 0;
        double nextSample = kSampleInterval;
        while (scene.time() < kRunTime) {
            scene.steer();
            scene.step();
            scene.healDisc();
            peakEnemies = std::max(peakEnemies, static_cast<double>(scene.enemies()));
            if (++step % kStepsPerFrame == 0) {
                frame.context()->save();
                scene.world().draw(frame.context(), scene.time(), kLag);
                frame.context()->restore();
            }
            if (scene.time() >= nextSample) {
                samples.push_back(residentMiB());
                nextSample += kSampleInterval;
            }
        }
    }
    std::fprintf(stderr, "resident set each simulated minute (MiB):");
    for (double sample : samples) {
        std::fprintf(stderr, " %.1f", sample);
    }
    std::fprintf(stderr, "\n");
    // Flatness after the first minute, once caches are warm.
    const auto settled = samples.size() > 1 ? samples.begin() + 1 : samples.begin();
    const auto [low, high] = std::minmax_element(settled, samples.end());
    state.counters["peak_rss_MiB"] = peakMiB();
    state.counters["rss_start_MiB"] = samples.front();
    state.counters["rss_end_MiB"] = samples.back();
    state.counters["rss_spread_MiB"] = *high - *low;
    state.counters["max_enemies"] = peakEnemies;
    state.counters["sim_minutes"] = kRunTime / 60.0;
}

} // namespace

BENCHMARK(BM_LongRun)->Iterations(1)->Unit(benchmark::kSecond);
