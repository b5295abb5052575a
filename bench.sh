#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them on one core and prints the
# numbers as ratios: step time over its budget, frame time over a bare paint,
# frames per second, the present path and the peak memory of a long run; then
# the real program's peak memory and processor use in a virtual X server.
set -euo pipefail
cd "$(dirname "$0")"

# Google Benchmark and Xvfb come with the test packages.
if [ -x scripts/install-deps.sh ]; then
    scripts/install-deps.sh test
fi

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBLORVEN_BENCH=ON -DBLORVEN_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

results="$build/results"
mkdir -p "$results"
rm -f "$results"/*.json
# One core, the same for every run; the last one is the least disturbed.
core=$(($(nproc) - 1))
pin() { taskset -c "$core" "$@"; }
bin="$build/bench"

# This machine is shared and noisy: the median of a few repetitions is kept.
repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)

pin "$bin/blorven_bench" "${repeat[@]}" \
    --benchmark_out="$results/world.json" --benchmark_out_format=json
# The kit honours an explicit video driver; offscreen needs no X server.
SDL_VIDEODRIVER=offscreen pin "$bin/blorven_bench_present" "${repeat[@]}" \
    --benchmark_out="$results/present-offscreen.json" --benchmark_out_format=json || true
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c "$core" "$bin/blorven_bench_present" "${repeat[@]}" \
        --benchmark_out="$results/present-xvfb.json" --benchmark_out_format=json || true
fi
pin "$bin/blorven_bench_memory" --benchmark_out="$results/memory.json" --benchmark_out_format=json
# The real program in a window at three sizes: its peak memory, and the
# cores it keeps busy. Not pinned: its two threads each want a core.
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
    xvfb-run -a -s "-screen 0 3840x2160x24" bench/program.sh "$build/app/blorven" "$results/program.json" ||
        echo "bench: the program in Xvfb did not run through; see its rows" >&2
else
    echo "bench: xvfb-run, xdotool or import is missing; the program's own peak is not measured" >&2
fi

if command -v python3 >/dev/null; then
    python3 bench/report.py "$results"
else
    echo "The table needs python3; the numbers are above and in $results." >&2
fi
