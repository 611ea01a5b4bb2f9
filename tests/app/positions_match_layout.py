#!/usr/bin/env python3
"""The program's menu items and answer fields (app/positions.cpp, printed by positions_dump) are
where the art's layout (assets/art/screens_layout.py, from which make_art.py draws the forms and
the menu) put them: column, row and length of every field of every form, and every menu label
at its column. Fails naming each place that differs.

Usage: positions_match_layout.py POSITIONS_DUMP SOURCE_ROOT
"""

import os
import subprocess
import sys

# The forms in position order (1 Reviewer .. 6 Dist. Site), as screens.manifest lists them.
FORM_ORDER = ["reviewer_form", "courier_form", "coder_form", "artist_form", "ppe_form", "dist_form"]


def main(argv):
    dump, root = argv[1], argv[2]
    sys.path.insert(0, os.path.join(root, "assets", "art"))
    import screens_layout as layout

    expected = {}
    for position, (label, column) in enumerate(layout.MENU_ITEMS, 1):
        expected[("menu", position)] = f"{column} {label}"
    for position, name in enumerate(FORM_ORDER, 1):
        fields = list(layout.GENERAL_FIELDS) + list(layout.FORMS[name]["fields"])
        for slot, (column, row, length) in enumerate(fields, 1):
            expected[("field", position, slot)] = f"{column} {row} {length}"

    actual = {}
    for line in subprocess.run([dump], check=True, capture_output=True, text=True).stdout.splitlines():
        kind, rest = line.split(" ", 1)
        if kind == "menu":
            position, value = rest.split(" ", 1)
            actual[("menu", int(position))] = value
        else:
            position, slot, value = rest.split(" ", 2)
            actual[("field", int(position), int(slot))] = value

    problems = []
    for key in sorted(set(expected) | set(actual), key=str):
        if expected.get(key) != actual.get(key):
            what = (f"menu item of position {key[1]}" if key[0] == "menu" else
                    f"field {key[2]} of {FORM_ORDER[key[1] - 1]}")
            problems.append(f"{what}: app/positions.cpp has {actual.get(key)!r}, "
                            f"assets/art/screens_layout.py has {expected.get(key)!r}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
