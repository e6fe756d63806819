#!/usr/bin/env bash
# Makes the README's nine pictures of the window (540x960): each store fresh, mid-game and fully
# unlocked, each from its own save in a temporary folder; and the same store at the other phone
# sizes, for the pictures named in WIDE (default: game-fresh, game-full and store-3-full); and the
# close-ups of the models (closeup-customer-walking.png, closeup-shopkeeper-carrying.png,
# closeup-goods-labels.png, and the shopkeeper in each outfit with a hat,
# closeup-shopkeeper-outfit-1.png to -4.png).
#
#   tools/screenshots.sh [OUT_DIR]          (default OUT_DIR: docs)
#
# SIZES lists the other sizes (default "1170x2532 2532x1170 640x1136"; empty for none): those
# pictures are NAME-WxH.png. ONLY lists the pictures to make (default: all nine). SCENE_SCALE is
# the window's --scene-scale (default: the window's own choice).
#
# It builds nothing: SHOPGAME=path picks the program (default build/app/shopgame; build it first
# with scripts/build.sh). JOBS processes run at once (default 5). WORK=DIR keeps the saves, logs
# and scripts in DIR instead of a temporary folder, and a later run with the same WORK takes the
# saves already made there (to try other STOCK, HOLD or SHOT values quickly).
#
# 1. The headless autopilot plays a fresh save (seed 1) to the event of each picture: none for
#    the new grocer, store:N for a store just opened, unlock:SRNO a few points into the store,
#    done:N for a store fully unlocked.
# 2. tools/shot_script.py plays a copy of that save in a headless driver run: the shelves are not
#    saved, so the shopkeeper stocks the reopened store for STOCK simulated seconds (default 150;
#    FRESH_STOCK, default 0, for a store just opened), then stands between the checkout and the
#    shelves for HOLD seconds (default 5) while customers shop. It keeps the commands it sent.
# 3. The window opens another copy of the save with those commands as its --script (run before
#    the first frame is drawn, so the window plays what the driver run played), with no ad
#    document and so no ads, and saves the picture SHOT seconds later (default 0.5).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="${1:-$root/docs}"
game="${SHOPGAME:-$root/build/app/shopgame}"
jobs="${JOBS:-5}"
stock="${STOCK:-150}"
fresh_stock="${FRESH_STOCK:-0}"
hold="${HOLD:-5}"
shot="${SHOT:-0.5}"
sizes="${SIZES-1170x2532 2532x1170 640x1136}"
wide=" ${WIDE:-game-fresh game-full store-3-full} "
only=" ${ONLY:-} "
scene_scale=()
[ -n "${SCENE_SCALE:-}" ] && scene_scale=(--scene-scale "$SCENE_SCALE")
seed=1
if [ ! -x "$game" ]; then
  echo "screenshots.sh: no game at $game (build it first: scripts/build.sh, or set SHOPGAME)" >&2
  exit 2
fi
python="python3"
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
mkdir -p "$out"
out="$(cd "$out" && pwd)"
if [ -n "${WORK:-}" ]; then
  mkdir -p "$WORK"
  work="$(cd "$WORK" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/shopgame-shots.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi

# picture | autopilot event (empty: a brand-new save) | scene it shows | seconds of stocking
pictures=(
  "game-fresh||Game|$fresh_stock"
  "game-mid|unlock:4|Game|$stock"
  "game-full|done:1|Game|$stock"
  "store-2-fresh|store:2|Store_2|$fresh_stock"
  "store-2-mid|unlock:16|Store_2|$stock"
  "store-2-full|done:2|Store_2|$stock"
  "store-3-fresh|store:3|Store_3|$fresh_stock"
  "store-3-mid|unlock:24|Store_3|$stock"
  "store-3-full|done:3|Store_3|$stock"
)

for want in $only; do
  printf '%s\n' "${pictures[@]}" | grep -q "^$want|" || { echo "screenshots.sh: no picture named $want" >&2; exit 2; }
done

elapsed() { echo $(($(date +%s) - $1)); }

# Step 1: a save at the picture's event.
make_save() {
  local name="$1" event="$2" dir="$work/$1/save" start status=0
  start=$(date +%s)
  mkdir -p "$dir"
  if [ -z "$event" ]; then
    echo "save $name: a brand-new save"
    return 0
  fi
  if [ -f "$work/$name/save.done" ]; then
    echo "save $name: kept from an earlier run"
    return 0
  fi
  "$game" --headless --autopilot --until "$event" --save-dir "$dir" --seed "$seed" \
    >"$work/$name/autopilot.txt" 2>"$work/$name/autopilot.log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "screenshots.sh: $name: the autopilot did not reach $event (status $status):" >&2
    tail -3 "$work/$name/autopilot.log" >&2
    return 1
  fi
  touch "$work/$name/save.done"
  echo "save $name: $(head -1 "$work/$name/autopilot.txt") ($(elapsed "$start") s)"
}

# Step 2: the driver commands that set the store up (tools/shot_script.py): the shelves are not
# saved, so the shopkeeper stocks them again before the picture. The save must reopen in the
# picture's store (a brand-new one starts in the grocer).
make_script() {
  local name="$1" scene="$2" stock="$3" dir="$work/$1" last
  last=$("$python" - "$dir/save/prefs.sqlite3" <<'EOF'
import os, sqlite3, sys
if os.path.exists(sys.argv[1]):
    query = "select value from prefs where key = 'LastScene'"
    row = sqlite3.connect(sys.argv[1]).execute(query).fetchone()
    print(row[0] if row else "Game")
else:
    print("Game")
EOF
  )
  if [ "$last" != "$scene" ]; then
    echo "screenshots.sh: $name: the save reopens in $last, not $scene" >&2
    return 1
  fi
  rm -rf "$dir/setup"
  cp -r "$dir/save" "$dir/setup"
  if ! "$python" "$here/shot_script.py" "$game" "$dir/setup" "$seed" "$scene" "$dir/script.txt" \
    --stock "$stock" --hold "$hold" >"$dir/setup.txt" 2>&1; then
    echo "screenshots.sh: $name: setting the store up failed:" >&2
    tail -3 "$dir/setup.txt" >&2
    return 1
  fi
  echo "store $name: $(tail -1 "$dir/setup.txt")"
}

# Step 3: the picture, at 540x960 as NAME.png or at WxH as NAME-WxH.png.
take_picture() {
  local base="$1" want="${2:-540x960}" dir="$work/$1" status=0 start name="$1"
  [ "$want" != "540x960" ] && name="$base-$want"
  start=$(date +%s)
  rm -rf "$dir/shot-$want"
  cp -r "$dir/save" "$dir/shot-$want"
  # The save's last moment seen is the headless run's simulated clock: the window's real clock
  # would pay (and show) the time away over the picture.
  "$python" - "$dir/shot-$want/prefs.sqlite3" <<'EOF2'
import os, sqlite3, sys
if os.path.exists(sys.argv[1]):
    db = sqlite3.connect(sys.argv[1])
    db.execute("delete from prefs where key in ('AwayLastSeenUtc', 'AwayPendingCoins')")
    db.commit()
EOF2
  rm -f "$out/$name.png"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS="${LP_NUM_THREADS:-2}" \
    "$game" --save-dir "$dir/shot-$want" --seed "$seed" --size "$want" --ads-url file:///nonexistent \
    --script "$dir/script.txt" "${scene_scale[@]}" --screenshot-after "$shot" "$out/$name.png" \
    >"$dir/shot.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || [ ! -s "$out/$name.png" ]; then
    echo "screenshots.sh: $name: the window wrote no picture (status $status):" >&2
    tail -3 "$dir/shot.log" >&2
    return 1
  fi
  # No ad document, so no app-open or interstitial ad can cover the picture.
  if ! grep -q "no ads in this run" "$dir/shot.log"; then
    echo "screenshots.sh: $name: the window did not start without ads (see $dir/shot.log)" >&2
    return 1
  fi
  if grep -q "script: " "$dir/shot.log"; then
    echo "screenshots.sh: $name: a driver command of the script failed:" >&2
    grep "script: " "$dir/shot.log" | head -3 >&2
    return 1
  fi
  local size
  size=$(od -An -tu1 -j16 -N8 "$out/$name.png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  if [ "$size" != "$want" ]; then
    echo "screenshots.sh: $name: the picture is $size, not $want" >&2
    return 1
  fi
  echo "picture $name.png ($(elapsed "$start") s)"
}

one() {
  local name="$1" event="$2" scene="$3" stock="$4"
  mkdir -p "$work/$name"
  make_save "$name" "$event" && make_script "$name" "$scene" "$stock" && take_picture "$name" || return 1
  if [[ "$wide" == *" $name "* ]]; then
    for size in $sizes; do take_picture "$name" "$size" || return 1; done
  fi
}

start=$(date +%s)
pids=()
failed=0
# The longest runs first, so the last ones to start are short.
for ((i = ${#pictures[@]} - 1; i >= 0; i--)); do
  IFS='|' read -r name event scene stock <<<"${pictures[$i]}"
  [ "$only" != "  " ] && [[ "$only" != *" $name "* ]] && continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  one "$name" "$event" "$scene" "$stock" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
# Close-ups of the models (a customer walking, the shopkeeper carrying, the labelled goods, the
# shopkeeper's outfits and hats), drawn by the app tests' model pictures, which keep them when told where.
tests_bin="${APP_TESTS:-$root/build/tests/app_tests}"
if [ -x "$tests_bin" ]; then
  closeups="$work/closeups"
  mkdir -p "$closeups"
  if SHOPGAME_CLOSEUP_DIR="$closeups" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
      "$tests_bin" --gtest_filter='ModelPictures.*:OutfitPictures.*' >"$work/closeups.log" 2>&1; then
    cp "$closeups/customer-walking-1.png" "$out/closeup-customer-walking.png"
    cp "$closeups/shopkeeper-carrying.png" "$out/closeup-shopkeeper-carrying.png"
    cp "$closeups/goods-labels.png" "$out/closeup-goods-labels.png"
    for n in 1 2 3 4; do cp "$closeups/shopkeeper-outfit-$n.png" "$out/closeup-shopkeeper-outfit-$n.png"; done
    echo "pictures closeup-customer-walking.png, closeup-shopkeeper-carrying.png, closeup-goods-labels.png, closeup-shopkeeper-outfit-1..4.png"
  else
    echo "screenshots.sh: the model close-ups failed (see $work/closeups.log)" >&2
    failed=1
  fi
else
  echo "screenshots.sh: no $tests_bin: no model close-ups (build the tests, or set APP_TESTS)"
fi
if [ "$failed" -ne 0 ]; then
  echo "screenshots.sh: failed (see the messages above)" >&2
  exit 1
fi
echo "pictures in $out ($(elapsed "$start") s)"
