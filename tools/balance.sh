#!/usr/bin/env bash
# Runs the autopilot from a fresh save over several seeds, in parallel processes, and writes one
# report with the median and spread of each step's time.
#
#   tools/balance.sh SEEDS [OUT_DIR]
#
# SEEDS is a count (8: seeds 1 to 8) or a list ("3,5,9"). Each run plays until everything is
# bought or UNTIL_SECONDS of simulated time (default 21600) and writes its own report in
# OUT_DIR/seed-N; OUT_DIR/report.html and OUT_DIR/steps.csv sum them up. JOBS processes run at
# once (default: the number of cores). UNTIL=EVENT stops every run at that event instead of "all".
# SHOPGAME=path picks the program (default build/app/shopgame), PYTHON the python3 to plot with.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
if [ $# -lt 1 ]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
game="${SHOPGAME:-$root/build/app/shopgame}"
out="${2:-$root/build/balance}"
jobs="${JOBS:-$(nproc)}"
until_event="${UNTIL:-all}"
limit="${UNTIL_SECONDS:-21600}"
if [ ! -x "$game" ]; then
  echo "balance.sh: no game at $game (build it first: scripts/build.sh, or set SHOPGAME)" >&2
  exit 2
fi
if [[ "$1" =~ ^[0-9]+$ ]]; then
  seeds=$(seq 1 "$1")
elif [[ "$1" =~ ^[0-9]+(,[0-9]+)*$ ]]; then
  seeds=$(tr ',' ' ' <<<"$1")
else
  echo "balance.sh: SEEDS is a count or a comma-separated list of seeds, not '$1'" >&2
  exit 2
fi
# Debian's python3 first: python3-matplotlib is installed for it, whatever else is on PATH.
python="${PYTHON:-python3}"
[ -z "${PYTHON:-}" ] && [ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" -c 'import matplotlib' 2>/dev/null || {
  echo "balance.sh: python3-matplotlib is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
}
mkdir -p "$out"

run_one() {
  local seed="$1" dir="$out/seed-$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  local start end status=0
  start=$(date +%s%N)
  "$game" --headless --autopilot --seed "$seed" --until "$until_event" --seconds "$limit" \
    --report "$dir" >"$dir/run.txt" 2>"$dir/log.txt" || status=$?
  end=$(date +%s%N)
  local ms=$(((end - start) / 1000000))
  printf '%d.%03d\n' $((ms / 1000)) $((ms % 1000)) >"$dir/wall.txt"
  # 3: the event was not reached in time; the report still shows how far the run got.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    echo "balance.sh: seed $seed failed with status $status (see $dir/log.txt)" >&2
    return 1
  fi
  echo "seed $seed: $(head -1 "$dir/run.txt") in $(cat "$dir/wall.txt") s"
}

pids=()
failed=0
for seed in $seeds; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  run_one "$seed" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

dirs=()
for seed in $seeds; do dirs+=("$out/seed-$seed"); done
"$python" "$here/report.py" --balance "$out" "${dirs[@]}"
echo "report: $out/report.html"
exit "$failed"
