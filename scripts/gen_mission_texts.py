#!/usr/bin/env python3
"""Writes the level missions into the text table from the level plan.

    python3 scripts/gen_mission_texts.py

Reads assets/levels/level_plan.json (per level: its stops and schools) and
rewrites the rows "Mission1" ... "MissionN" of assets/text/MultiLanguageData.txt
(the block under the comment line "# Level missions"), one text per language,
each made from a few sentence patterns with the level's numbers in them. Change
a pattern here, never a row by hand, so that the ten languages say the same.
Needs only the Python 3 standard library.
"""

import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLAN = os.path.join(ROOT, "assets", "levels", "level_plan.json")
TABLE = os.path.join(ROOT, "assets", "text", "MultiLanguageData.txt")
HEADING = "# Level missions"
NOTE = "ours: made from the level plan by scripts/gen_mission_texts.py"


def count_words(one, two, many):
    """Noun phrases for 1, 2 and more (many holds {n})."""
    return lambda n: one if n == 1 else two if n == 2 else many.format(n=n)


# Per language: the sentence with {stops} and {schools}, and the phrases for them.
LANGUAGES = [
    ("English", "Pick up the children {stops} and take them {schools}.",
     count_words("at the bus stop", "at 2 stops", "at {n} stops"),
     count_words("to school", "to 2 schools", "to {n} schools")),
    # Arabic counts: one, the dual, and 3 to 10 with the plural.
    ("Arabic", "اصطحب الأطفال {stops} وأوصلهم {schools}.",
     count_words("من محطة الحافلات", "من محطتين", "من {n} محطات"),
     count_words("إلى المدرسة", "إلى مدرستين", "إلى {n} مدارس")),
    ("Japanese", "{stops}で子どもたちを乗せて、{schools}へ送り届けよう。",
     count_words("バス停", "2か所のバス停", "{n}か所のバス停"),
     count_words("学校", "2つの学校", "{n}つの学校")),
    ("French", "Récupère les enfants {stops} et conduis-les {schools}.",
     count_words("à l'arrêt de bus", "à 2 arrêts", "à {n} arrêts"),
     count_words("à l'école", "dans 2 écoles", "dans {n} écoles")),
    # Finnish: a numeral takes the singular noun in the same case.
    ("Finnish", "Hae lapset {stops} ja vie heidät {schools}.",
     count_words("pysäkiltä", "2 pysäkiltä", "{n} pysäkiltä"),
     count_words("kouluun", "2 kouluun", "{n} kouluun")),
    ("German", "Hol die Kinder {stops} ab und bring sie {schools}.",
     count_words("an der Haltestelle", "an 2 Haltestellen", "an {n} Haltestellen"),
     count_words("zur Schule", "zu 2 Schulen", "zu {n} Schulen")),
    ("Italian", "Prendi i bambini {stops} e portali {schools}.",
     count_words("alla fermata", "a 2 fermate", "a {n} fermate"),
     count_words("a scuola", "in 2 scuole", "in {n} scuole")),
    ("Norwegian", "Hent barna {stops} og kjør dem {schools}.",
     count_words("på holdeplassen", "på 2 holdeplasser", "på {n} holdeplasser"),
     count_words("til skolen", "til 2 skoler", "til {n} skoler")),
    ("Swedish", "Hämta barnen {stops} och kör dem {schools}.",
     count_words("vid hållplatsen", "vid 2 hållplatser", "vid {n} hållplatser"),
     count_words("till skolan", "till 2 skolor", "till {n} skolor")),
    ("Dutch", "Haal de kinderen op {stops} en breng ze {schools}.",
     count_words("bij de bushalte", "bij 2 haltes", "bij {n} haltes"),
     count_words("naar school", "naar 2 scholen", "naar {n} scholen")),
]


def mission_rows(plan):
    rows = []
    for entry in plan["levels"]:
        texts = [sentence.format(stops=stops(entry["stops"]), schools=schools(entry["schools"]))
                 for _, sentence, stops, schools in LANGUAGES]
        rows.append("\t".join(["Mission%d" % entry["level"]] + texts + [NOTE]))
    return rows


def main():
    with open(PLAN, encoding="utf-8") as f:
        plan = json.load(f)
    with open(TABLE, encoding="utf-8") as f:
        lines = f.read().split("\n")
    header = lines[0].split("\t")[1:]
    if header != [name for name, _, _, _ in LANGUAGES]:
        sys.exit("the table's languages are not the ones this script writes: %s" % header)
    if lines and lines[-1] == "":
        lines.pop()
    if HEADING in lines:
        start = lines.index(HEADING)
        end = start + 1
        while end < len(lines) and not lines[end].startswith("#"):
            end += 1
        lines[start:end] = [HEADING] + mission_rows(plan)
    else:
        lines += [HEADING] + mission_rows(plan)
    with open(TABLE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
