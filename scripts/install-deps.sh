#!/usr/bin/env bash
# Installs every Debian package the game, its tests, its benchmarks and scripts/check.sh (clang,
# its sanitizer and fuzzer run-times, llvm-symbolizer for readable reports) need.
# Skips apt entirely when everything is already there.
set -euo pipefail
packages=(
  g++ cmake make pkg-config
  librecast-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libgl-dev libegl-dev
  libgl1-mesa-dri libglm-dev libstb-dev fonts-dejavu-core libsqlite3-dev libcurl4-openssl-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libbenchmark-dev libgtest-dev libtweeny-dev
  xvfb xauth
  clang libclang-rt-dev llvm
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
