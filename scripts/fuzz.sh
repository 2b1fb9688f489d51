#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`) and runs each for SECONDS (default 60),
# starting from the game's real files and the corpus kept from earlier runs.
#
#   scripts/fuzz.sh [SECONDS]            every target in turn
#   MR_FUZZ_TARGETS="scene_file script" scripts/fuzz.sh 3600   only these
#   MR_FUZZ_JOBS=4 scripts/fuzz.sh 3600  4 fuzzing processes per target (for long runs)
#   MR_FUZZ_PARALLEL=1 scripts/fuzz.sh   one target at a time (default: as many as cores)
#
# Corpus:   build/fuzz/corpus/<target>/  (grows from run to run; delete it to start over)
# Findings: build/fuzz/findings/<target>-crash-... (input that crashed, leaked or hung)
# Ends with a table of executions per target; exit 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${MR_FUZZ_JOBS:-1}"
build_jobs="${MR_BUILD_JOBS:-4}"
targets=(${MR_FUZZ_TARGETS:-scene_file level_file prefab_file vehicle_file script game_data_file common_data base_data text_table gltf_file cloud_save})

bash scripts/setup_fuzz.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$build_jobs"

out="$(pwd)/build/fuzz"
mkdir -p "$out/findings"

# Seeds: the game's own files of each format, and the dictionary of that format.
seed_files() {
  case "$1" in
    scene_file) ls assets/scenes/*.json ;;
    level_file) ls assets/levels/*.json ;;
    prefab_file) find assets/prefabs -name '*.json' ;;
    vehicle_file) echo assets/vehicles/bus_types.json ;;
    script) ls assets/scripts/*.txt; ls tests/data/*.txt 2>/dev/null || true ;;
    game_data_file) ls fuzz/seeds/GameData*.dat ;;
    cloud_save) ls fuzz/seeds/cloud_*.bin ;;
    common_data) echo assets/services/CommonData.txt ;;
    base_data) echo assets/services/BaseData.txt ;;
    text_table) ls assets/text/*.txt ;;
    gltf_file) ls assets/models/*.glb ;;
  esac
}
dictionary() {
  case "$1" in
    scene_file) echo fuzz/dict/scene.dict ;;
    level_file) echo fuzz/dict/level.dict ;;
    prefab_file) echo fuzz/dict/prefab.dict ;;
    vehicle_file) echo fuzz/dict/vehicle.dict ;;
    script) echo fuzz/dict/script.dict ;;
    game_data_file) echo fuzz/dict/nrbf.dict ;;
    common_data | base_data | cloud_save) echo fuzz/dict/server_data.dict ;;
    text_table) echo fuzz/dict/text.dict ;;
    gltf_file) echo fuzz/dict/gltf.dict ;;
  esac
}

# Runs one target; leaves its line of the table in $out/<target>.summary and, when it found
# something, a .failed file beside it.
run_target() {
  local target="$1"
  local corpus="$out/corpus/$target" seeds="$out/seeds/$target" log="$out/$target.log"
  rm -rf "$seeds" "$out/$target.failed" "$out/$target.summary"
  mkdir -p "$corpus" "$seeds"
  for f in $(seed_files "$target"); do cp "$f" "$seeds/"; done
  echo "fuzz: $target for ${seconds}s (log: $log)"
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
              -dict="$(pwd)/$(dictionary "$target")" -artifact_prefix="$out/findings/$target-")
  local status=0
  if [ "$jobs" -gt 1 ]; then
    # -jobs writes fuzz-<n>.log files into the working folder: keep them in the target's own.
    mkdir -p "$out/jobs/$target"
    (cd "$out/jobs/$target" &&
      "$out/fuzz/fuzz_$target" "${args[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" "$seeds") \
      >"$log" 2>&1 || status=$?
    cat "$out/jobs/$target"/fuzz-*.log >>"$log" 2>/dev/null || true
    rm -rf "$out/jobs/$target"
  else
    "$out/fuzz/fuzz_$target" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  fi
  local runs rate found
  runs=$(grep -h "stat::number_of_executed_units" "$log" | awk '{s += $2} END {print s + 0}')
  rate=$((runs / (seconds > 0 ? seconds : 1)))
  found=$(find "$out/findings" -name "$target-*" | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    touch "$out/$target.failed"
    {
      echo "fuzz: $target FOUND A FAULT (exit $status); see $log and $out/findings/"
      grep -m1 -A12 "ERROR:" "$log" || tail -20 "$log"
    } >&2
  fi
  printf '%-14s %12s %10s %8s %8s\n' "$target" "$runs" "$rate" "$(ls "$corpus" | wc -l)" \
    "$found" >"$out/$target.summary"
}

# Targets run side by side, one per core (MR_FUZZ_PARALLEL), each on a core of its own for
# the whole time: on a 2-core CI machine five 30 s runs take 90 s, not 150 s.
parallel="${MR_FUZZ_PARALLEL:-$(nproc)}"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

echo
printf '%-14s %12s %10s %8s %8s\n' target executions "exec/s" corpus findings
failed=0
for target in "${targets[@]}"; do
  cat "$out/$target.summary" 2>/dev/null || printf '%-14s (did not run)\n' "$target"
  [ -e "$out/$target.failed" ] && failed=1
  [ -e "$out/$target.summary" ] || failed=1
done
exit "$failed"
