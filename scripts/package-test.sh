#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, checks it with lintian (an error
# fails), unpacks it into a temporary folder and starts the unpacked game headless from elsewhere;
# then does the same for `cmake --install` into another prefix. Each copy must find its own data
# (PREFIX/share/shopgame/data) and reach the store, and hold what a desktop looks for: the menu
# entry (desktop-file-validate), the icons, the AppStream metainfo (appstreamcli validate-tree)
# and the manual page.
# Usage: package-test.sh [BUILD_DIR]   (default: build, as scripts/build.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
[ -f "$build/CMakeCache.txt" ] || { echo "package-test: $build is not a configured build folder" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

for tool in desktop-file-validate appstreamcli lintian help2man; do
  command -v "$tool" >/dev/null || { echo "package-test: no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

cmake --build "$build" --target shopgame shopgame_packaging -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/pkg/*.deb)"
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Section Depends
[ "$(dpkg-deb -f "$deb" Section)" = games ] || { echo "the package is not in section games" >&2; exit 1; }
# The libraries' packages come from the binary (dpkg-shlibdeps), beside the fonts named by hand.
grep -q 'libsdl2-2\.0-0 (>=' <<<"$(dpkg-deb -f "$deb" Depends)" ||
  { echo "the package's dependencies were not read from the binary" >&2; exit 1; }
contents="$(dpkg-deb -c "$deb")"
grep -q '\./usr/games/shopgame$' <<<"$contents" || { echo "the package has no usr/games/shopgame" >&2; exit 1; }
grep -q '\./usr/share/shopgame/data/build.json$' <<<"$contents" || { echo "the package has no data" >&2; exit 1; }
lint_start=$SECONDS
# Errors fail; warnings and infos are shown.
lint_status=0
lintian --fail-on error --display-info "$deb" >"$tmp/lintian.txt" 2>"$tmp/lintian.err" || lint_status=$?
cat "$tmp/lintian.txt"
if [ "$lint_status" -ne 0 ]; then
  echo "lintian found errors in the package (status $lint_status)" >&2
  cat "$tmp/lintian.err" >&2
  exit 1
fi
echo "lintian: $(grep -c '^W:' "$tmp/lintian.txt") warnings, $(grep -c '^I:' "$tmp/lintian.txt") infos ($((SECONDS - lint_start)) s)"
dpkg-deb -x "$deb" "$tmp/unpacked"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

# What the desktop looks for in the unpacked package's ROOT/usr: the metainfo, the menu entry it
# launches, naming a program on the usual path and an icon at every size; the manual page.
check_desktop_files() {
  local root="$1" prefix="$1/usr" metainfo desktop icon exec size
  metainfo="$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)" ||
    { echo "$prefix: no metainfo in share/metainfo" >&2; exit 1; }
  appstreamcli validate-tree --no-net "$root" >"$tmp/appstream.txt" 2>&1 ||
    { echo "$prefix: appstreamcli validate-tree failed:" >&2; cat "$tmp/appstream.txt" >&2; exit 1; }
  desktop="$prefix/share/applications/$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
  [ -f "$desktop" ] || { echo "$prefix: the metainfo launches $(basename "$desktop"), which is not installed" >&2; exit 1; }
  desktop-file-validate "$desktop" || { echo "$prefix: desktop-file-validate failed on $desktop" >&2; exit 1; }
  grep -qx 'Categories=Game;Simulation;' "$desktop" || { echo "$desktop: not in Game;Simulation;" >&2; exit 1; }
  exec="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
  [ -x "$prefix/games/$exec" ] || [ -x "$prefix/bin/$exec" ] ||
    { echo "$desktop: Exec=$exec is in neither games/ nor bin/ of $prefix" >&2; exit 1; }
  icon="$(sed -n 's/^Icon=//p' "$desktop")"
  for size in 16 32 48 64 128 192 256 512; do
    file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" 2>/dev/null | grep -q "PNG image data, $size x $size," ||
      { echo "$prefix: no ${size}x$size PNG for Icon=$icon under share/icons/hicolor" >&2; exit 1; }
  done
  [ -f "$prefix/share/man/man6/shopgame.6.gz" ] || { echo "$prefix: no share/man/man6/shopgame.6.gz" >&2; exit 1; }
  # The page renders without a groff warning and lists the flags (it is made from --help).
  local page
  page="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/shopgame.6.gz" 2>"$tmp/man.txt")"
  [ ! -s "$tmp/man.txt" ] || { echo "$prefix: the manual page has warnings:" >&2; cat "$tmp/man.txt" >&2; exit 1; }
  grep -q -- '--screenshot-after' <<<"$page" || { echo "$prefix: the manual page lists no flags" >&2; exit 1; }
  echo "$prefix: menu entry, icons, metainfo and manual page in place"
}
check_desktop_files "$tmp/unpacked"

# Starts PREFIX/games/shopgame headless from an unrelated folder and waits out the loading scene.
start_headless() {
  local prefix="$1"
  mkdir -p "$tmp/elsewhere"
  local answers
  answers="$(cd "$tmp/elsewhere" && printf '%s\n' '{"cmd":"step","seconds":9.2}' '{"cmd":"state"}' '{"cmd":"quit"}' |
    SDL_AUDIODRIVER=dummy timeout 60 "$prefix/games/shopgame" --headless --driver --save-dir "$tmp/save-$(basename "$prefix")" 2>"$tmp/log")"
  grep -q "data folder: $prefix/share/shopgame/data" "$tmp/log" ||
    { echo "$prefix: the game did not read its own data" >&2; cat "$tmp/log" >&2; exit 1; }
  grep -q '"scene":"Game"' <<<"$answers" ||
    { echo "$prefix: the game did not reach the store" >&2; echo "$answers" >&2; cat "$tmp/log" >&2; exit 1; }
  echo "$prefix: started headless and reached the store"
}
start_headless "$tmp/unpacked/usr"
start_headless "$tmp/prefix"
echo "package test passed"
