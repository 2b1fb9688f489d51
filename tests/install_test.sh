#!/usr/bin/env bash
# Installs the game into a temporary prefix, moves the prefix elsewhere, and runs the
# installed game headless from there: it must find its assets beside itself, with no path
# of the source tree's assets built in.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/moved"
prefix=$tmp/moved

for f in bin/morning-route share/morning-route/assets/scenes/menu.json \
    share/applications/morning-route.desktop \
    share/icons/hicolor/256x256/apps/morning-route.png \
    share/icons/hicolor/64x64/apps/morning-route.png; do
    [[ -f $prefix/$f ]] || { echo "missing after install: $f"; exit 1; }
done
grep -qx 'Exec=morning-route' "$prefix/share/applications/morning-route.desktop" ||
    { echo "desktop entry does not start morning-route"; exit 1; }
grep -qx 'Icon=morning-route' "$prefix/share/applications/morning-route.desktop" ||
    { echo "desktop entry does not name the icon"; exit 1; }
# The source tree's assets must not be where the program looks (source file names for
# debuggers and sanitizer reports may stay).
for program in "$prefix"/bin/*; do
    if grep -qF "$source/assets" "$program"; then
        echo "$program holds the source asset path $source/assets"
        exit 1
    fi
done

# The installed demo script, then the no-display fallback (which finds the demo itself).
"$prefix/bin/morning-route" --headless --data-dir "$tmp/data" \
    --script "$prefix/share/morning-route/assets/scripts/demo.txt" >"$tmp/demo.log" 2>&1 ||
    { cat "$tmp/demo.log"; echo "installed demo failed"; exit 1; }
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/morning-route" --data-dir "$tmp/data2" \
    >"$tmp/fallback.log" 2>&1 || { cat "$tmp/fallback.log"; echo "installed game failed"; exit 1; }
grep -q 'no display found' "$tmp/fallback.log" || { cat "$tmp/fallback.log"; exit 1; }
# Without the window front end beside it, a display still gets the headless demo, and
# the reason is given.
rm -f "$prefix/bin/morning-route-window"
DISPLAY=:nowhere "$prefix/bin/morning-route" --data-dir "$tmp/data3" >"$tmp/nowindow.log" 2>&1 ||
    { cat "$tmp/nowindow.log"; echo "game without its window front end failed"; exit 1; }
grep -q 'headless demo' "$tmp/nowindow.log" || { cat "$tmp/nowindow.log"; exit 1; }
echo "installed game runs from $prefix"
