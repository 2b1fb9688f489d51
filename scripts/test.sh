#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build
# (warnings are errors) with its unit, headless and render tests, then the unit tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer.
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

stage "checking the Debian packages (scripts/setup.sh)"
bash scripts/setup.sh

stage "1/6 configuring the CI build (release, warnings are errors) in build/ci"
cmake --preset ci >/dev/null
stage "2/6 building the CI build (about 3 minutes on 2 cores the first time, as long again for the sanitizer build)"
timed "the CI build" cmake --build --preset ci
stage "3/6 running the unit, headless and render tests"
timed "the CI tests" ctest --preset ci

stage "4/6 configuring the sanitizer build in build/asan"
cmake --preset asan >/dev/null
stage "5/6 building the sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
timed "the sanitizer build" cmake --build --preset asan
stage "6/6 running the tests under the sanitizers"
timed "the sanitizer tests" ctest --preset asan

stage "every suite passed"
