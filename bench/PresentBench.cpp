// The display's present path: one update of a full 1280 by 800 buffer.

#include "PixelToaster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_Present(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    PixelToaster::Display display;
    // With no display to open, the run is skipped with the display's message instead of being
    // timed.
    if (!display.open("bench", width, height)) {
        state.SkipWithError(("no display: " + display.error()).c_str());
        return;
    }
    // Every pixel holds the same value, so each update presents an identical full buffer.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xff808080u);
    for (auto _ : state) {
        display.update(pixels.data());
    }
    // kIsRate divides the update count by the elapsed time, which UseRealTime makes wall-clock
    // time: presents per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    display.close();
}

} // namespace

BENCHMARK(BM_Present)->Args({1280, 800})->Unit(benchmark::kMicrosecond)->UseRealTime();
