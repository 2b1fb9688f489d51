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
# shellcheck source=lib/display.sh
source "$root/scripts/lib/display.sh"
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
