#!/usr/bin/env bash
# Plays the tutorial and the thirty levels one after another in one headless run (one
# thread), and prints the game time played, the wall time it took and their ratio.
#
#   bash scripts/play_all_levels.sh [BINARY]    (default build/ci/morning-route)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/ci/morning-route}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{
    echo "set SelectedLanguage 1"
    echo "set SelectedBusNo 1"
    echo "set IntroLevelIsDone 0"
    echo "load IntroLevel"
    echo "play-level 600"
    echo "set IntroLevelIsDone 1"
    for n in $(seq 1 30); do
        echo "set SelectedLevel $n"
        echo "set UnlockedLevels $n"
        echo "set SelectedBusNo $(( (n - 1) % 8 + 1 ))"
        echo "load Level$n"
        echo "play-level 600"
    done
} > "$work/all.txt"
start=$(date +%s.%N)
"$bin" --headless --data-dir "$work/data" --script "$work/all.txt" --trace "$work/trace.jsonl" \
    > "$work/log.txt" 2>&1 || { tail -5 "$work/log.txt"; exit 1; }
end=$(date +%s.%N)
frames=$(tail -1 "$work/trace.jsonl" | sed -n 's/.*"frame":\([0-9]*\).*/\1/p')
python3 - "$frames" "$start" "$end" "$(grep -c 'play-level: won' "$work/log.txt")" <<'PY'
import sys
frames, start, end, won = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
game = frames / 60.0
wall = end - start
print(f"{won} levels won: {game:.0f} s of game time in {wall:.1f} s, {game / wall:.0f} times real time")
PY
