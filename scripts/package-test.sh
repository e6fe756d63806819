#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a temporary folder and
# starts the unpacked game headless from elsewhere; then does the same for `cmake --install` into
# another prefix. Each copy must find its own data (PREFIX/share/shopgame/data) and reach the store.
# Usage: package-test.sh [BUILD_DIR]   (default: build, as scripts/build.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
[ -f "$build/CMakeCache.txt" ] || { echo "package-test: $build is not a configured build folder" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cmake --build "$build" --target shopgame -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/pkg/*.deb)"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Depends
contents="$(dpkg-deb -c "$deb")"
grep -q '\./usr/bin/shopgame$' <<<"$contents" || { echo "the package has no usr/bin/shopgame" >&2; exit 1; }
grep -q '\./usr/share/shopgame/data/build.json$' <<<"$contents" || { echo "the package has no data" >&2; exit 1; }
dpkg-deb -x "$deb" "$tmp/unpacked"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

# Starts PREFIX/bin/shopgame headless from an unrelated folder and waits out the loading scene.
start_headless() {
  local prefix="$1"
  mkdir -p "$tmp/elsewhere"
  local answers
  answers="$(cd "$tmp/elsewhere" && printf '%s\n' '{"cmd":"step","seconds":9.2}' '{"cmd":"state"}' '{"cmd":"quit"}' |
    SDL_AUDIODRIVER=dummy timeout 60 "$prefix/bin/shopgame" --headless --driver --save-dir "$tmp/save-$(basename "$prefix")" 2>"$tmp/log")"
  grep -q "data folder: $prefix/share/shopgame/data" "$tmp/log" ||
    { echo "$prefix: the game did not read its own data" >&2; cat "$tmp/log" >&2; exit 1; }
  grep -q '"scene":"Game"' <<<"$answers" ||
    { echo "$prefix: the game did not reach the store" >&2; echo "$answers" >&2; cat "$tmp/log" >&2; exit 1; }
  echo "$prefix: started headless and reached the store"
}
start_headless "$tmp/unpacked/usr"
start_headless "$tmp/prefix"
echo "package test passed"
