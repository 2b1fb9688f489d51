#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: in a window when a display is
# there, otherwise the headless demo. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { echo "run: $*"; }

stage "checking the Debian packages (scripts/setup.sh)"
bash scripts/setup.sh

stage "configuring the release build in build/release"
cmake --preset release >/dev/null
if [ ! -x build/release/morning-route ]; then
  stage "building for the first time (3 to 4 minutes on 2 cores; later builds only redo what changed)"
else
  stage "building what changed"
fi
started=$SECONDS
cmake --build --preset release
stage "built in $((SECONDS - started)) s"

stage "starting build/release/morning-route $*"
exec build/release/morning-route "$@"
