#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build
# (warnings are errors) with its unit, headless and render tests, then the unit tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer, then the reliability suites: each
# fuzz target for a short run and a short crash test (docs/reliability.md).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset ci
cmake --build --preset ci
ctest --preset ci

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# Short runs: long enough to catch a parser that crashes on what the seeds and dictionaries
# reach quickly; run them for hours by hand (docs/reliability.md).
bash scripts/fuzz.sh "${MR_CI_FUZZ_SECONDS:-30}"
bash scripts/crash_test.sh "${MR_CI_CRASH_CYCLES:-100}"
