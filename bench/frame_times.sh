#!/usr/bin/env bash
# Frame times of the window on this machine's GL (with no GPU: Mesa's llvmpipe), in a real X
# window under Xvfb, the program pinned to four cores (CORES, default 0-3) so that the figures
# do not depend on how busy the rest of the machine is. Four cases: a fresh save and the
# busiest store (the pizzeria with everything bought, as the autopilot leaves it), each at
# 540x960 and at 1080x1920. Each runs ROUNDS times (default 3) for SECONDS simulated seconds
# (default 20) with fixed 1/60 s frames and no vsync, kept to 60 a second as in play; frames
# before the store shows and the first 60 after it are left out. Prints, per case and round, the
# median and 99th percentile of the frame's wall time (to the picture presented, GL work
# finished), of the game loop's thread time and of the render thread's, the CPU time of all
# threads (the rasteriser's too), the most draw calls and triangles (the eye's pass and the
# shadow pass) of a frame, and the scene size.
# Usage: bench/frame_times.sh [OUT_DIR]   (binary: $SHOPGAME, default build/app/shopgame)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${SHOPGAME:-build/app/shopgame}
out=${1:-build/frame-times}
rounds=${ROUNDS:-3}
seconds=${SECONDS_PER_RUN:-20}
cores=${CORES:-0-3}
[ -x "$bin" ] || { echo "frame_times.sh: no program at $bin (build first, or set SHOPGAME)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "frame_times.sh: xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "frame_times.sh: taskset is missing (util-linux)" >&2; exit 2; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The busiest store: a fresh save played by the autopilot until everything is bought.
echo "frame_times.sh: playing a save to the end of the third store (about a minute)"
if ! "$bin" --headless --autopilot --until all --seed 1 --save-dir "$work/busiest" >"$out/autopilot.log" 2>&1; then
  echo "frame_times.sh: the autopilot did not buy everything; see $out/autopilot.log" >&2
  exit 1
fi

summarise() {
  python3 - "$1" <<'EOF'
import csv, sys
rows = [r for r in csv.DictReader(open(sys.argv[1])) if int(r['items']) > 0][60:]
if not rows:
    print('no frames of the store'); sys.exit(1)
def pct(key, p):
    v = sorted(float(r[key]) for r in rows)
    return v[min(len(v) - 1, int(p * len(v)))]
last = rows[-1]
calls = max(int(r['draw_calls']) for r in rows)
tris = max(int(r['triangles']) + int(r['shadow_triangles']) for r in rows)
# A program from before the render thread has no render column: its game thread did that work.
render = ('render %4.1f / %4.1f ms' % (pct('render_ms', .5), pct('render_ms', .99))
          if 'render_ms' in rows[0] else 'render    -  /   -  ms')
print('%4d frames  wall %5.1f / %5.1f ms  cpu %6.1f ms  thread %4.1f / %4.1f ms  %s  %3d calls  %4.0fk tris  %3s items  scene %sx%s' % (
    len(rows), pct('wall_ms', .5), pct('wall_ms', .99), pct('cpu_ms', .5),
    pct('thread_ms', .5), pct('thread_ms', .99), render, calls, tris / 1000, last['items'], last['scene_width'],
    last['scene_height']))
EOF
}

echo "case                     round  frames  wall median / p99   cpu median   thread median / p99  render median / p99  most calls, triangles"
for store in fresh busiest; do
  for size in 540x960 1080x1920; do
    for round in $(seq 1 "$rounds"); do
      save="$work/run"
      rm -rf "$save"
      mkdir -p "$save"
      [ "$store" = busiest ] && cp -r "$work/busiest/." "$save/"
      csv="$out/$store-$size-$round.csv"
      SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
        taskset -c "$cores" xvfb-run -a -s "-screen 0 1080x1920x24" \
        "$bin" --save-dir "$save" --seed 1 --size "$size" --ads-url file:///nonexistent \
        --frame-times "$csv" --screenshot-after "$seconds" "$out/$store-$size.png" >"$out/run.log" 2>&1 ||
        { echo "frame_times.sh: the $store run at $size failed; see $out/run.log" >&2; exit 1; }
      printf '%-24s %5s  ' "$store $size" "$round"
      summarise "$csv"
    done
  done
done
echo "CSV files and the last picture of each case: $out/"
