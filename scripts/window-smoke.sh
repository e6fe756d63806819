#!/usr/bin/env bash
# Plays the game in a real X window under Xvfb for 12 s and checks the screenshot it saves.
# Usage: window-smoke.sh SHOPGAME_BINARY OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
mkdir -p "$out"
rm -f "$out/shot.png"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1080x1920x24" \
  "$bin" --screenshot-after 12 "$out/shot.png" --save-dir "$out/save"
[ -s "$out/shot.png" ] || { echo "no screenshot written" >&2; exit 1; }
# PNG header: width and height are big-endian at bytes 16..23.
read -r w h < <(od -An -tu1 -j16 -N8 "$out/shot.png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
echo "screenshot ${w}x${h}"
[ "$w" = 540 ] && [ "$h" = 960 ] || { echo "expected a 540x960 window" >&2; exit 1; }
# A real frame compresses to far more than a blank one.
size=$(stat -c %s "$out/shot.png")
[ "$size" -gt 8000 ] || { echo "screenshot looks blank ($size bytes)" >&2; exit 1; }
echo "window smoke test passed"
