#!/usr/bin/env bash
# Takes the overview (the whole map from above) of the tutorial and of every level in the
# window, and writes the gallery's pictures of docs/levels.md:
#   docs/screenshots/levels/overview/<level>.png   320 px wide, every level
#   docs/screenshots/levels/<level>_overview.png   full size (1280 x 800), the levels
#                                                  named in FULL (default: level2 level3
#                                                  level4 level8 level9, one per setting)
#
#   bash scripts/level_gallery.sh [BINARY]          (default build/ci/morning-route)
#
# Needs a display: $DISPLAY, or Xvfb, which it starts on a free display and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/ci/morning-route}"
out="$root/docs/screenshots/levels"
full="${FULL:-level2 level3 level4 level8 level9}"
# shellcheck source=lib/display.sh
source "$root/scripts/lib/display.sh"
mkdir -p "$out/overview"
shot() {  # name scene intro-done level
    local name=$1 scene=$2 done=$3 level=$4
    {
        echo "set SelectedLanguage 1"
        echo "set SelectedBusNo 1"
        echo "set IntroLevelIsDone $done"
        echo "set SelectedLevel $level"
        echo "set UnlockedLevels $level"
        echo "load $scene"
        echo "frames 3"
        echo "overview-shot"
    } > "$work/$name.txt"
    rm -rf "$work/data"
    "$bin" --data-dir "$work/data" --script "$work/$name.txt" --screenshot "$work/$name.png" \
        --frames 2 > "$work/$name.log" 2>&1 || { tail -5 "$work/$name.log"; exit 1; }
    python3 "$root/scripts/png_thumbnail.py" "$work/$name.png" "$out/overview/$name.png" 320
    case " $full " in *" $name "*) cp "$work/$name.png" "$out/${name}_overview.png" ;; esac
    echo "  $name"
}
echo "overviews into $out"
shot intro IntroLevel 0 1
for n in $(seq 1 30); do shot "level$n" "Level$n" 1 "$n"; done
du -ch "$out"/overview/*.png "$out"/*_overview.png | tail -1
