#!/usr/bin/env bash
# Makes the game's models: runs every model script in tools/art/ in Blender (Debian's blender,
# headless) and packs what they export into data/models/*.glb. The .glb files are committed, so
# neither the game nor CI needs Blender; run this after changing a script.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v blender >/dev/null || { echo "art.sh: needs Blender (apt-get install blender)" >&2; exit 1; }
out=$PWD/data/models
mkdir -p "$out"
for script in tools/art/characters.py tools/art/outfits.py tools/art/goods.py tools/art/fixtures.py; do
  [ -f "$script" ] || continue
  echo "art.sh: $script"
  log=$(mktemp)
  if ! blender -b --factory-startup --python-exit-code 1 -P "$script" -- "$out" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
done
python3 tools/art/pack_glb.py "$out"/*.glb
echo "art.sh: $(ls "$out"/*.glb | wc -l) models, $(du -cb "$out"/*.glb | tail -1 | cut -f1) bytes"
