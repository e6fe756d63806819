#!/usr/bin/env bash
# The checks beyond the plain test run (CI calls this after scripts/test.sh):
#  1. clang build of the whole tree, warnings as errors, with AddressSanitizer and
#     UndefinedBehaviorSanitizer, and every test suite run on it;
#  2. ThreadSanitizer build and run of the engine and game suites, and of the tests that draw in
#     a window (the render thread's hand-over) and run the windowed program;
#  3. the libFuzzer targets (tests/fuzz: scenes, driver lines, the save, recordings, scripts and
#     settings.txt, model files), FUZZ_SECONDS each (default 60).
# Builds go to build-check/ and build-tsan/. Check builds are cheap on purpose: unity batches,
# -O1, line tables only; the benchmarks are compiled (by clang) but not run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
scripts/install-deps.sh

start=$SECONDS
step() { echo "== [$((SECONDS - start))s] $*"; }

configure() {  # DIR SANITIZERS EXTRA...
  local dir=$1 sanitize=$2
  shift 2
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Check \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DCMAKE_UNITY_BUILD=ON \
    -DSHOPGAME_WERROR=ON -DSHOPGAME_SANITIZE="$sanitize" "$@" >/dev/null
}

# Nothing from the caller's shell decides how the tests run: ctest hands each test its own
# settings (tests/CMakeLists.txt), and this run proves it does.
unset SDL_AUDIODRIVER SDL_VIDEODRIVER
supp=$root/tests/sanitizers
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
asan_options="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

# 1. AddressSanitizer + UndefinedBehaviorSanitizer, clang, the whole tree. The same build makes
# the fuzz targets, so everything carries coverage counters for them.
step "ASan+UBSan build (clang, warnings as errors)"
configure build-check address,undefined -DSHOPGAME_FUZZ=ON -DSHOPGAME_BENCH=ON
cmake --build build-check -j"$jobs"

step "ASan+UBSan test run"
# Mesa's drivers are unloaded before the leak report; kept loaded, their leaks carry their
# names and the suppressions can match them (ours are still reported).
preload=""
for lib in /usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so; do
  [ -e "$lib" ] && preload="$preload $lib"
done
ASAN_OPTIONS=$asan_options LD_PRELOAD="${preload# }" \
  ctest --test-dir build-check --output-on-failure -j"$jobs" --timeout 600

# 2. ThreadSanitizer: the engine (prefs thread, async scene loads), the game, and the window's
# render thread (the pictures drawn through it, the program run in its window).
step "TSan build"
configure build-tsan thread -DSHOPGAME_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target engine_tests game_tests app_tests shopgame
step "TSan test run"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 -L '^(engine|game)_tests$'
ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 -L '^app_tests$' \
  -R '^(RenderThread|RenderThreadStoreTest|RenderTest|LookTest|ModelPictures|AdOverlayTest|WindowProgram)\.'
unset TSAN_OPTIONS

# 3. Fuzzing, seeded from data/ and tests/fuzz.
fuzz_dir=build-check/fuzz
rm -rf "$fuzz_dir"
mkdir -p "$fuzz_dir"/{scene,driver,prefs,replay,script,settings,model,artifacts}
cp data/scenes/*.json data/templates/*.json tests/fuzz/scene_seeds/* "$fuzz_dir/scene/"
cp tests/fuzz/driver_seeds/* "$fuzz_dir/driver/"
for target in replay script settings; do cp tests/fuzz/${target}_seeds/* "$fuzz_dir/$target/"; done
cp data/models/*.glb "$fuzz_dir/model/"
# A real save as the prefs seed: a short played session with a few coins added.
seed_save=$(mktemp -d)
printf '%s\n' '{"cmd":"key","key":"M"}' '{"cmd":"frames","n":3}' '{"cmd":"quit"}' |
  ASAN_OPTIONS=$asan_options build-check/app/shopgame --headless --driver --save-dir "$seed_save" >/dev/null 2>&1
cp "$seed_save/prefs.sqlite3" "$fuzz_dir/prefs/played.sqlite3"
rm -rf "$seed_save"
: >"$fuzz_dir/prefs/empty"

summary=()
for target in scene driver prefs replay script settings model; do
  step "fuzzing ${target}_fuzz for ${fuzz_seconds}s"
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  log="$fuzz_dir/$target.log"
  if ! ASAN_OPTIONS=$asan_options build-check/tests/fuzz/${target}_fuzz "$fuzz_dir/$target" \
      "${dict[@]}" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$fuzz_dir/artifacts/$target-" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "${target}_fuzz found a failure; the input is in $fuzz_dir/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  summary+=("${target}_fuzz: $runs runs, $rate exec/s, no failure")
done

step "all checks passed"
printf '  %s\n' "${summary[@]}"
