#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: in a window when a display is
# there, otherwise the headless demo. Extra arguments go to the game.
#
#   bash scripts/run.sh --online [ARGS...]   also starts the local services server
#                                            (morning-route-services) on loopback and points
#                                            the game at it, to watch the online start-up:
#                                            the house ad in the base scene; with --ads-demo,
#                                            AdMob's start-up interstitial there, and the
#                                            demonstration ads in the game (MR_MENU_ADS sets
#                                            the menu ads, e.g. 0 or 2,0)
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { echo "run: $*"; }

online=0
menu_ads=0
args=()
for a in "$@"; do
  if [ "$a" = "--online" ]; then online=1; else args+=("$a"); fi
  if [ "$a" = "--ads-demo" ]; then menu_ads=2,0; fi
done
menu_ads=${MR_MENU_ADS:-$menu_ads}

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

if [ "$online" = 0 ]; then
  stage "starting build/release/morning-route ${args[*]:-}"
  exec build/release/morning-route "${args[@]}"
fi

# The services server on a free loopback port; it goes when the game ends.
port_file=$(mktemp)
trap 'rm -f "$port_file"' EXIT
stage "starting the local services server (build/release/morning-route-services)"
build/release/morning-route-services --port-file "$port_file" --menu-ads "$menu_ads" ${MR_SERVICES_FAULTS:-} &
server=$!
for _ in $(seq 50); do
  [ -s "$port_file" ] && break
  sleep 0.1
done
if [ ! -s "$port_file" ]; then
  echo "run: the services server did not start" >&2
  kill "$server" 2>/dev/null || true
  exit 1
fi
url="http://127.0.0.1:$(cat "$port_file")"
stage "starting build/release/morning-route --service-url $url ${args[*]:-}"
set +e
build/release/morning-route --service-url "$url" "${args[@]}"
code=$?
set -e
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit $code
