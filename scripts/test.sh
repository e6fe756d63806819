#!/usr/bin/env bash
# Sets up, builds and runs every test suite (engine, game, program, end to end).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
ctest --test-dir build --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 300
