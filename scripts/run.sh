#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: in a window when a display is
# there, otherwise the headless demo. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/morning-route "$@"
