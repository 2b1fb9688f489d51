#!/usr/bin/env bash
# Peak memory of the window with a level loaded: the window program (software GL under
# Xvfb when there is no display) loads the level, closes its objective, drives to the
# first stop and then draws FRAMES frames while the children board and the bus drives
# on, and `/usr/bin/time -v` reports the largest resident size the process reached.
#
#   bash scripts/window_memory.sh [LEVEL] [FRAMES] [BINARY]
#        (defaults: 29, the level that places the most; 900 frames, 15 s of game time;
#         build/ci/morning-route)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
level="${1:-29}"
frames="${2:-900}"
bin="${3:-$root/build/ci/morning-route}"
work="$(mktemp -d)"
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    exec 3<> "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$work/display")"
fi
cat > "$work/script.txt" <<SCRIPT
set SelectedLanguage 1
set IntroLevelIsDone 1
set SelectedBusNo 5
set SelectedLevel $level
set UnlockedLevels $level
load Level$level
frames 3
press Okbtn2
drive-to StopA
wait 2
SCRIPT
/usr/bin/time -v "$bin" --data-dir "$work/data" --script "$work/script.txt" \
    --screenshot "$work/shot.png" --frames "$frames" > "$work/out.txt" 2> "$work/time.txt" ||
    { cat "$work/out.txt" "$work/time.txt" | tail -20; exit 1; }
kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time.txt")
echo "Level$level in the window, $frames frames drawn: peak resident $((kb / 1024)) MB ($kb kB)"
