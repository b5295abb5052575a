#!/usr/bin/env bash
# Runs every test: installs what is missing, then the unit tests, the same
# under AddressSanitizer with UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer, and the end-to-end tests in a virtual X server.
set -euo pipefail
cd "$(dirname "$0")"

jobs="$(nproc)"
stage() { printf '\n==== %s\n' "$*"; }
build() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -DBLORVEN_TESTS=ON --log-level=WARNING "$@"
    cmake --build "$dir" -j"$jobs"
}
# A label that selects no test is a broken stage, not a pass.
run_ctest() {
    local dir="$1"
    shift
    ctest --test-dir "$dir" --output-on-failure --timeout 120 --no-tests=error "$@"
}

scripts/install-deps.sh test

stage "build, warnings as errors"
build build -DCMAKE_BUILD_TYPE=Release -DBLORVEN_WERROR=ON -DBLORVEN_SANITIZE=
stage "unit tests"
run_ctest build -j"$jobs" -LE e2e

stage "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLORVEN_SANITIZE=address
# LeakSanitizer needs to stop the process's threads (ptrace); some sandboxes
# forbid that, and then every test would fail for a reason not its own.
leaks=1
probe="build-asan/leak-probe"
echo 'int main() { return 0; }' | c++ -x c++ -fsanitize=address -o "$probe" -
if ! ASAN_OPTIONS=detect_leaks=1 "$probe" >/dev/null 2>&1; then
    leaks=0
    echo "note: LeakSanitizer cannot run here; leak detection is off for this stage"
fi
# The long soak stays out of this stage; its two-minute run is a unit test.
ASAN_OPTIONS="detect_leaks=$leaks" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_ctest build-asan -j"$jobs" -LE 'e2e|soak'

stage "threaded tests under ThreadSanitizer"
build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLORVEN_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" run_ctest build-tsan -j"$jobs" -L threads

stage "end-to-end tests in Xvfb"
# Xvfb picks a free display number itself and writes it once it is ready.
xvfb_dir="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset \
    3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -rf "$xvfb_dir"' EXIT
for _ in $(seq 100); do
    [ -s "$xvfb_dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$xvfb_dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$xvfb_dir/log" >&2
    exit 1
fi
DISPLAY=":$(head -n1 "$xvfb_dir/display")"
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "Xvfb on $DISPLAY"
run_ctest build -j"$jobs" -L e2e
