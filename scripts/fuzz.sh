#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs each for SECONDS (default 60),
# starting from the game's real files and the corpus kept from earlier runs.
#
#   scripts/fuzz.sh [SECONDS]            every target in turn
#   MR_FUZZ_TARGETS="scene_file script" scripts/fuzz.sh 3600   only these
#   MR_FUZZ_JOBS=4 scripts/fuzz.sh 3600  4 fuzzing processes per target (for long runs)
#
# Corpus:   build/fuzz/corpus/<target>/  (grows from run to run; delete it to start over)
# Findings: build/fuzz/findings/<target>-crash-... (input that crashed, leaked or hung)
# Ends with a table of executions per target; exit 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${MR_FUZZ_JOBS:-1}"
build_jobs="${MR_BUILD_JOBS:-4}"
targets=(${MR_FUZZ_TARGETS:-scene_file level_file vehicle_file bus_list script})

bash scripts/setup_fuzz.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$build_jobs"

out=build/fuzz
mkdir -p "$out/findings"

# Seeds: the game's own files of each format, and the dictionary of that format.
seed_files() {
  case "$1" in
    scene_file) ls assets/scenes/*.json ;;
    level_file) ls assets/levels/*.json ;;
    vehicle_file) echo assets/vehicles/bus_types.json ;;
    bus_list) echo assets/vehicles/buses.json ;;
    script) ls assets/scripts/*.txt; ls tests/data/*.txt 2>/dev/null || true ;;
  esac
}
dictionary() {
  case "$1" in
    scene_file) echo fuzz/dict/scene.dict ;;
    level_file) echo fuzz/dict/level.dict ;;
    vehicle_file | bus_list) echo fuzz/dict/vehicle.dict ;;
    script) echo fuzz/dict/script.dict ;;
  esac
}

summary=()
failed=0
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  seeds="$out/seeds/$target"
  rm -rf "$seeds"
  mkdir -p "$corpus" "$seeds"
  for f in $(seed_files "$target"); do cp "$f" "$seeds/"; done
  log="$out/$target.log"
  echo "fuzz: $target for ${seconds}s (log: $log)"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
        -dict="$(dictionary "$target")" -artifact_prefix="$out/findings/$target-")
  status=0
  if [ "$jobs" -gt 1 ]; then
    "$out/fuzz/fuzz_$target" "${args[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" "$seeds" \
      >"$log" 2>&1 || status=$?
    cat fuzz-*.log >>"$log" 2>/dev/null || true
    rm -f fuzz-*.log
  else
    "$out/fuzz/fuzz_$target" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  fi
  runs=$(grep -h "stat::number_of_executed_units" "$log" | awk '{s += $2} END {print s + 0}')
  rate=$(( runs / (seconds > 0 ? seconds : 1) ))
  found=$(find "$out/findings" -name "$target-*" | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    failed=1
    echo "fuzz: $target FOUND A FAULT (exit $status); see $log and $out/findings/"
    grep -m1 -A12 "ERROR:" "$log" || tail -20 "$log"
  fi
  summary+=("$(printf '%-14s %12s %10s %8s %8s' "$target" "$runs" "$rate" \
    "$(ls "$corpus" | wc -l)" "$found")")
done

echo
printf '%-14s %12s %10s %8s %8s\n' target executions "exec/s" corpus findings
printf '%s\n' "${summary[@]}"
exit "$failed"
