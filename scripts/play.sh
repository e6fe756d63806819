#!/usr/bin/env bash
# Sets up, builds the game alone (no tests, no benchmarks) and starts it in a window.
# Extra flags go to the game (see --help). JOBS sets the build's parallel jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target shopgame
exec build/app/shopgame "$@"
