#!/usr/bin/env bash
# Installs every Debian package the game, its tests, its benchmarks and scripts/check.sh (clang,
# its sanitizer and fuzzer run-times, llvm-symbolizer for readable reports) need.
# Skips apt entirely when everything is already there. Also makes sure a comma-decimal locale
# (de_DE.UTF-8) exists, so the test that the game's texts ignore the C locale really runs; that
# step edits /etc/locale.gen and says so before it does.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  echo "Adding de_DE.UTF-8 to /etc/locale.gen and running locale-gen (a test needs a comma-decimal locale)"
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
}

packages=(
  g++ cmake make pkg-config
  librecast-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libepoxy-dev libgl-dev libegl-dev
  libgl1-mesa-dri libglm-dev libstb-dev fonts-dejavu-core fonts-material-design-icons-iconfont
  libsqlite3-dev libcurl4-openssl-dev
  nlohmann-json3-dev libspdlog-dev libfmt-dev libbenchmark-dev libgtest-dev libtweeny-dev
  xvfb xauth locales dpkg-dev file
  clang libclang-rt-dev llvm
  python3-matplotlib
  desktop-file-utils appstream lintian help2man man-db python3-pil  # package-test.sh's checks, tools/icons.py
  libtinygltf-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  ensure_locale
  exit 0
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_locale
