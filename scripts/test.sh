#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the release build
# (warnings are errors) with its unit, headless and render tests, then the unit tests
# again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset ci
cmake --build --preset ci
ctest --preset ci

cmake --preset asan
cmake --build --preset asan
ctest --preset asan
