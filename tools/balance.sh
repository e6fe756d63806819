#!/usr/bin/env bash
# Runs the autopilot from a fresh save over several seeds, with rewarded ads and without, in
# parallel processes, and writes one report with the two side by side.
#
#   tools/balance.sh SEEDS [OUT_DIR] [--both | --ads | --no-ads]
#
# SEEDS is a count (8: seeds 1 to 8) or a list ("3,5,9"). --both (the default) plays each seed
# twice: the bot watching rewarded ads when the network has one, and with --no-ads (no rewarded
# ad chosen, only free spins; interstitials show on their schedule either way). --ads or --no-ads
# plays one of the two. Each run plays until everything is bought or UNTIL_SECONDS of simulated
# time (default 21600) and writes its own report in OUT_DIR/with-ads/seed-N or
# OUT_DIR/no-ads/seed-N. OUT_DIR/report.html sums them up, with summary.csv (the headline numbers:
# median, min and max over the seeds), tiles.csv (each tile, hire and store: price, minute bought,
# minutes of income it cost), steps.csv (each step's time) and headline.md, the headline as a
# markdown table that is also printed at the end. JOBS processes run at once (default: the number
# of cores). UNTIL=EVENT stops every run at that event instead of "all". SHOPGAME=path picks the
# program (default build/app/shopgame), PYTHON the python3 to plot with.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
usage() {
  sed -n '2,17p' "$0" >&2
  exit 2
}
modes="with-ads no-ads"
args=()
for a in "$@"; do
  case "$a" in
    --both) modes="with-ads no-ads" ;;
    --ads) modes="with-ads" ;;
    --no-ads) modes="no-ads" ;;
    -*) echo "balance.sh: unknown flag '$a'" >&2; usage ;;
    *) args+=("$a") ;;
  esac
done
[ ${#args[@]} -ge 1 ] && [ ${#args[@]} -le 2 ] || usage
game="${SHOPGAME:-$root/build/app/shopgame}"
out="${args[1]:-$root/build/balance}"
jobs="${JOBS:-$(nproc)}"
until_event="${UNTIL:-all}"
limit="${UNTIL_SECONDS:-21600}"
if [ ! -x "$game" ]; then
  echo "balance.sh: no game at $game (build it first: scripts/build.sh, or set SHOPGAME)" >&2
  exit 2
fi
if [[ "${args[0]}" =~ ^[0-9]+$ ]]; then
  seeds=$(seq 1 "${args[0]}")
elif [[ "${args[0]}" =~ ^[0-9]+(,[0-9]+)*$ ]]; then
  seeds=$(tr ',' ' ' <<<"${args[0]}")
else
  echo "balance.sh: SEEDS is a count or a comma-separated list of seeds, not '${args[0]}'" >&2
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
  local mode="$1" seed="$2" dir="$out/$1/seed-$2"
  local flags=()
  [ "$mode" = no-ads ] && flags+=(--no-ads)
  rm -rf "$dir"
  mkdir -p "$dir"
  local start end status=0
  start=$(date +%s%N)
  "$game" --headless --autopilot "${flags[@]}" --seed "$seed" --until "$until_event" --seconds "$limit" \
    --report "$dir" >"$dir/run.txt" 2>"$dir/log.txt" || status=$?
  end=$(date +%s%N)
  local ms=$(((end - start) / 1000000))
  printf '%d.%03d\n' $((ms / 1000)) $((ms % 1000)) >"$dir/wall.txt"
  # 3: the event was not reached in time; the report still shows how far the run got.
  if [ "$status" -ne 0 ] && [ "$status" -ne 3 ]; then
    echo "balance.sh: $mode seed $seed failed with status $status (see $dir/log.txt)" >&2
    return 1
  fi
  echo "$mode seed $seed: $(head -1 "$dir/run.txt") in $(cat "$dir/wall.txt") s"
}

pids=()
failed=0
for mode in $modes; do
  for seed in $seeds; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
    run_one "$mode" "$seed" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

groups=()
for mode in $modes; do
  label="with ads"
  [ "$mode" = no-ads ] && label="no ads"
  groups+=(--label "$label")
  for seed in $seeds; do groups+=("$out/$mode/seed-$seed"); done
done
"$python" "$here/report.py" --balance "$out" "${groups[@]}"
echo "report: $out/report.html"
exit "$failed"
