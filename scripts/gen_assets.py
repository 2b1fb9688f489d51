#!/usr/bin/env python3
"""Regenerates every picture and sound that ships with Morning Route.

    python3 scripts/gen_assets.py              # everything
    python3 scripts/gen_assets.py splash ui    # only some groups

Writes assets/splash/ (launch animation frames), assets/ui/ (interface
pictures), assets/puzzle/ (the animal puzzles' pictures and pieces), assets/audio/
(effects and music), assets/vehicles/liveries/ (the bus paint schemes), assets/models/
(the 3D models as binary glTF) and dist/icons/ (the program icon for desktop menus).
Old files of a group are
removed before it is written again. Needs only the Python 3 standard
library, and the output is the same, byte for byte, on every run.
See docs/assets.md for the list of files.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from assetgen import audio, icon, livery, models, puzzle, splash, ui  # noqa: E402

ROOT = os.path.dirname(HERE)
GROUPS = {
    "splash": (splash.generate, os.path.join("assets", "splash")),
    "ui": (ui.generate, os.path.join("assets", "ui")),
    "puzzle": (puzzle.generate, os.path.join("assets", "puzzle")),
    "audio": (audio.generate, os.path.join("assets", "audio")),
    "icon": (icon.generate, os.path.join("dist", "icons")),
    "liveries": (livery.generate, os.path.join("assets", "vehicles", "liveries")),
    "models": (models.generate, os.path.join("assets", "models")),
}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("groups", nargs="*",
                        help="any of: " + ", ".join(sorted(GROUPS)) + " (default: all)")
    args = parser.parse_args(argv)
    wanted = args.groups or sorted(GROUPS)
    unknown = [g for g in wanted if g not in GROUPS]
    if unknown:
        parser.error("unknown group(s): " + ", ".join(unknown))
    total = 0
    for name in sorted(wanted):
        fn, rel = GROUPS[name]
        total += fn(os.path.join(ROOT, rel))
    print("total: %d bytes" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
