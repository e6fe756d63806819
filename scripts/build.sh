#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything into ./build. JOBS sets the
# parallel jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOPGAME_WERROR="${SHOPGAME_WERROR:-OFF}" >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}"
