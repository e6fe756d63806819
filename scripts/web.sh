#!/usr/bin/env bash
# The web build: installs emscripten and the browser tools (scripts/web-deps.sh, which also
# builds SDL2, SDL2_ttf, SDL2_mixer and SQLite for WebAssembly from Debian's sources once), then
# builds the game into build-web/www/ (index.html, shopgame.js, shopgame.wasm, shopgame.data, the
# service worker sw.js and manifest.webmanifest).
# Usage: web.sh [--tests] [--browser-test] [--serve [--port N] [--host ADDR]]
#   --tests         also build the engine and game test suites for node and run them
#   --browser-test  run tests/web/browser_test.js (puppeteer-core from npm, Debian's chromium):
#                   screenshots and measurements go to build-web/browser-test/
#   --serve   afterwards serve build-web/www on http://HOST:PORT/ until stopped (default
#             127.0.0.1:8080, the loopback only; --host 0.0.0.0 or the machine's address lets a
#             phone on the same network open it)
# JOBS sets the build's parallel jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
tests=0
browser=0
port=8080
host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --tests) tests=1 ;;
    --browser-test) browser=1 ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    --host) host="${2:?--host needs an address}"; shift ;;
    *) echo "web.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port needs a number" >&2; exit 2 ;; esac
# An IPv4 or IPv6 address or a host name: letters, digits and . : - only.
case "$host" in ''|-*|*[!A-Za-z0-9.:-]*) echo "web.sh: --host needs an address, e.g. 0.0.0.0 or 192.168.1.20" >&2; exit 2 ;; esac

scripts/web-deps.sh
# Debian's emscripten runs its JS tools (acorn, terser) from the Debian node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cache=${SHOPGAME_WEB_CACHE:-$HOME/.cache/shopgame-web}
jobs=${JOBS:-$(nproc)}  # the build's parallel jobs
# Recast/Detour: fetched from upstream by the build, or taken from a local copy of the same
# commit where there is no network (SHOPGAME_RECAST_DIR, default the shared third_party folder).
recast=${SHOPGAME_RECAST_DIR:-}
if [ -z "$recast" ]; then
  for dir in ../shared/third_party/recastnavigation ../../shared/third_party/recastnavigation \
             /work/shared/third_party/recastnavigation; do
    if [ -f "$dir/Recast/Include/Recast.h" ]; then recast=$(realpath "$dir"); break; fi
  done
fi
fetch_args=()
[ -n "$recast" ] && fetch_args=(-DFETCHCONTENT_SOURCE_DIR_RECASTNAVIGATION="$recast")
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSHOPGAME_BENCH=OFF \
  -DSHOPGAME_TESTS="$([ $tests = 1 ] && echo ON || echo OFF)" \
  -DSHOPGAME_WEB_PREFIX="$cache/prefix" "${fetch_args[@]}" "${launcher[@]}" >/dev/null
cmake --build build-web -j"$jobs" --target shopgame web_page
echo "web build: build-web/www/ ($(du -ch build-web/www/shopgame.{js,wasm,data} | tail -1 | cut -f1))"
[ -f packaging/icons/hicolor/512x512/apps/shopgame.png ] ||
  echo "web build: no icons in packaging/icons/hicolor (tools/icons.py renders them): the manifest lists none"
if [ $tests = 1 ]; then
  cmake --build build-web -j"$jobs" --target engine_tests game_tests
  ctest --test-dir build-web --output-on-failure -j"$jobs"
fi
if [ $browser = 1 ]; then
  # puppeteer-core only (it downloads no browser), at the version package-lock.json pins.
  [ -d tests/web/node_modules/puppeteer-core ] ||
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node tests/web/browser_test.js build-web/www build-web/browser-test
fi
if [ $serve = 1 ]; then
  [ "$host" = 127.0.0.1 ] || [ "$host" = localhost ] || [ "$host" = ::1 ] ||
    echo "web.sh: serving beyond the loopback: anyone on the network can open the game"
  echo "serving on $host port $port (Ctrl-C stops):"
  exec node tests/web/serve.js build-web/www "$port" "$host"
fi
