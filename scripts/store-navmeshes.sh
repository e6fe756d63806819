#!/usr/bin/env bash
# Writes data/navmesh/<scene>.nav, each shipped scene's stored walkable surface, from a fresh
# bake. Run after changing a scene's floors, walls or furniture (the game still works with a
# stale store: it bakes the changed tiles at load and says so in its log).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-4}" --target store_navmeshes
build/app/store_navmeshes --data data --out data/navmesh
