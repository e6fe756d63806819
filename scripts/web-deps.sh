#!/usr/bin/env bash
# Installs the web build's tools (emscripten, chromium, node) from Debian and builds the C
# libraries the game needs for WebAssembly from Debian's own source packages:
#   SDL2 2.26.5, freetype 2.12.1, SDL2_ttf 2.20.1, SDL2_mixer 2.6.2 (WAV only), SQLite 3.40.1.
# Sources come through `apt-get source` with a private APT_CONFIG holding deb-src lines, so
# nothing in /etc changes. Results go to the cache folder (default ~/.cache/shopgame-web,
# override with SHOPGAME_WEB_CACHE) and are reused by later builds.
# Prints nothing on a second run unless something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
cache=${SHOPGAME_WEB_CACHE:-$HOME/.cache/shopgame-web}
prefix=$cache/prefix
jobs=${JOBS:-$(nproc)}

packages=(emscripten chromium tcl dpkg-dev cmake make fonts-dejavu-core fonts-material-design-icons-iconfont fonttools
          nlohmann-json3-dev libspdlog-dev libfmt-dev libglm-dev libstb-dev googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm: Debian's packages, unless a node that brings its own npm is installed already.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

stamp=$prefix/.built-v1
[ -f "$stamp" ] && exit 0

mkdir -p "$cache/src" "$prefix"
# A private APT setup: only the deb-src line, lists and downloads under the cache folder.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
. /etc/os-release
echo "deb-src http://deb.debian.org/debian ${VERSION_CODENAME:-bookworm} main" >"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "/nonexistent";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir";
Dir::Cache::archives "$apt_dir/archives";
EOF
export APT_CONFIG=$apt_dir/apt.conf
apt-get update -q >/dev/null

fetch() {  # SOURCE_PACKAGE -> prints the unpacked folder
  local pkg=$1
  (cd "$cache/src" && ls -d "$pkg"-*/ >/dev/null 2>&1 || apt-get source -q --download-only "$pkg" >/dev/null)
  local dir
  dir=$(cd "$cache/src" && ls -d "$pkg"-*/ 2>/dev/null | head -1 || true)
  if [ -z "$dir" ]; then
    (cd "$cache/src" && dpkg-source -x --no-check "$pkg"_*.dsc >/dev/null)
    dir=$(cd "$cache/src" && ls -d "$pkg"-*/ | head -1)
  fi
  echo "$cache/src/${dir%/}"
}

emcm() {  # SOURCE_DIR BUILD_NAME CMAKE_ARGS...
  local src=$1 name=$2
  shift 2
  emcmake cmake -S "$src" -B "$cache/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >"$cache/build-$name.log" 2>&1 ||
    { tail -40 "$cache/build-$name.log" >&2; exit 1; }
  cmake --build "$cache/build/$name" -j"$jobs" >>"$cache/build-$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build-$name.log" 2>&1 ||
    { tail -40 "$cache/build-$name.log" >&2; exit 1; }
  echo "web deps: built $name"
}

sdl=$(fetch libsdl2)
emcm "$sdl" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF

ft=$(fetch freetype)
emcm "$ft" freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

ttf=$(fetch libsdl2-ttf)
emcm "$ttf" sdl2_ttf -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

mix=$(fetch libsdl2-mixer)
emcm "$mix" sdl2_mixer -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# SQLite: the amalgamation made from Debian's source with tclsh (no configure run for wasm).
sq=$(fetch sqlite3)
if [ ! -f "$prefix/src/sqlite3.c" ]; then
  mkdir -p "$cache/build/sqlite" "$prefix/src" "$prefix/include"
  (cd "$cache/build/sqlite" && "$sq/configure" --disable-tcl >"$cache/build-sqlite.log" 2>&1 &&
    make sqlite3.c >>"$cache/build-sqlite.log" 2>&1) || { tail -40 "$cache/build-sqlite.log" >&2; exit 1; }
  cp "$cache/build/sqlite/sqlite3.c" "$prefix/src/"
  cp "$cache/build/sqlite/sqlite3.h" "$prefix/include/"
  echo "web deps: made the sqlite amalgamation"
fi
touch "$stamp"
