#!/usr/bin/env bash
# Builds the game and starts it: ./run.sh [WIDTH HEIGHT]
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBLORVEN_TESTS=OFF --log-level=WARNING
cmake --build build -j"$(nproc)"
exec build/app/blorven "$@"
