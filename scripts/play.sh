#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. Extra flags go to the game (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/app/shopgame "$@"
