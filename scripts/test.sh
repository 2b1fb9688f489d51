#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build
# (warnings are errors) with its unit, headless and render tests, then the unit tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer and the thread tests under
# ThreadSanitizer, then the reliability suites: each fuzz target for a short run, a short
# crash test and a short run of start-ups under service faults (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { echo "test: $*"; }
timed() {
  local what=$1
  shift
  local started=$SECONDS
  "$@"
  stage "$what took $((SECONDS - started)) s"
}

# The builds need about 8 GB of disk between them; a full disk shows up as compiler
# errors deep in a build, so say it first.
free_gb=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
stage "${free_gb} GB free on the disk of the build folder"
if [ "$free_gb" -lt 8 ]; then
  echo "test: warning: under 8 GB free; the builds may run out of disk" >&2
fi

# On CI each build's object files and libraries go once its tests have passed (the
# programs stay for the later suites); at a desk they stay for the next incremental build.
drop_objects() {
  if [ -n "${CI:-}" ]; then
    find "$1" \( -name '*.o' -o -name '*.a' \) -delete
    stage "removed the object files of $1 ($(du -sh "$1" | cut -f1) left)"
  fi
}

stage "checking the Debian packages (scripts/setup.sh)"
bash scripts/setup.sh

stage "1/8 configuring the CI build (release, warnings are errors) in build/ci"
cmake --preset ci >/dev/null
stage "2/8 building the CI build (3 to 4 minutes on 2 cores the first time, as long again for the sanitizer build)"
timed "the CI build" cmake --build --preset ci
stage "3/8 running the unit, headless and render tests"
timed "the CI tests" ctest --preset ci
drop_objects build/ci

stage "4/8 configuring the sanitizer build in build/asan"
cmake --preset asan >/dev/null
stage "5/8 building the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
timed "the sanitizer build" cmake --build --preset asan
stage "6/8 running the tests under the sanitizers"
timed "the sanitizer tests" ctest --preset asan
drop_objects build/asan

stage "6b/8 the thread tests under ThreadSanitizer (build/tsan: the main-thread queues only)"
cmake --preset tsan >/dev/null
timed "the ThreadSanitizer build and tests" bash -c 'cmake --build --preset tsan && ctest --preset tsan'
drop_objects build/tsan

# Short runs: long enough to catch a parser that crashes on what the seeds and dictionaries
# reach quickly; run them for hours by hand (docs/reliability.md).
stage "7/8 fuzzing every parser for ${MR_CI_FUZZ_SECONDS:-30} s each (scripts/fuzz.sh)"
timed "fuzzing" bash scripts/fuzz.sh "${MR_CI_FUZZ_SECONDS:-30}"
stage "8/8 killing the store ${MR_CI_CRASH_CYCLES:-100} times and opening damaged files (scripts/crash_test.sh)"
timed "the crash test" bash scripts/crash_test.sh "${MR_CI_CRASH_CYCLES:-100}"

stage "8b/8 ${MR_CI_STARTUP_RUNS:-48} start-ups under random service faults (scripts/startup_faults.sh)"
timed "the start-up fault runs" bash scripts/startup_faults.sh "${MR_CI_STARTUP_RUNS:-48}" 8

stage "every suite passed"
