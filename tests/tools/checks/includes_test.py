#!/usr/bin/env python3
"""The include check on small trees: each case is a README diagram and a few files, and the
problems the check must report (by a fragment of each message), or none."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "checks"))
import includes  # noqa: E402

DIAGRAM = """# Tree

<!-- layers -->
```text
pc            →
app           → pc
host/pacing   → pc
host/terminal → host/pacing pc
host/door     → host/terminal pc
tests         → *
```
"""

# Files every tree has, one include per arrow of DIAGRAM so that none is unused.
BASE = {
    "pc/clock.h": "#pragma once\n",
    "pc/vga/vga.h": '#include "pc/clock.h"\n',
    "app/settings.h": '#include "pc/clock.h"\n',
    "host/pacing/frame_pacer.h": '#include "pc/clock.h"\n',
    "host/terminal/renderer.h": '#include "host/pacing/frame_pacer.h"\n#include "pc/clock.h"\n',
    "host/door/door.cpp": '#include "host/terminal/renderer.h"\n#include "pc/vga/vga.h"\n',
    "tests/door_test.cpp": '#include "host/door/door.cpp"\n#include "app/settings.h"\n',
}

CASES = [
    # (what, files added or replaced, README or None for DIAGRAM, expected message fragments)
    ("the base tree keeps to its layers", {}, None, []),
    ("a file beside another, included by its name alone", {"pc/clock.cpp": '#include "clock.h"\n'},
     None, []),
    ("the lower layer includes the upper one",
     {"pc/clock.cpp": '#include <vector>\n\n#include "app/settings.h"\n'}, None,
     ['pc/clock.cpp:3: includes "app/settings.h": pc → app is not an arrow']),
    ("a subfolder belongs to its folder's layer",
     {"pc/vga/dac.cpp": '#include "host/door/door.cpp"\n'}, None, ["pc → host/door is not an arrow"]),
    ("a layer reached through a linked one is not drawn to",
     {"host/door/door.h": '#include "host/pacing/frame_pacer.h"\n'}, None,
     ["host/door → host/pacing is not an arrow"]),
    ("an include of a file the tree does not have",
     {"app/start_up.cpp": '#include "app/gone.h"\n'}, None, ['"app/gone.h", which is not in the tree']),
    ("a file in no layer", {"net/socket.cpp": "int x;\n"}, None, ["net/socket.cpp: lies in no layer"]),
    ("an arrow no include uses", {"host/door/door.cpp": '#include "host/terminal/renderer.h"\n'},
     None, ["host/door → pc: no include uses this arrow"]),
    ("a layer that is not a folder", {}, DIAGRAM.replace("tests         → *", "tests → *\nnet → pc"),
     ["layer net is not a folder", "net → pc: no include uses this arrow"]),
    ("a cycle", {"pc/clock.cpp": '#include "app/settings.h"\n'},
     DIAGRAM.replace("pc            →", "pc            → app"), ["cycle: app → pc → app"]),
    ("no diagram", {}, "# Tree\n", ["no line '<!-- layers -->'"]),
]


class IncludeCheckTest(unittest.TestCase):
    def test_cases(self):
        for what, files, readme, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                tree = dict(BASE, **files)
                tree["README.md"] = DIAGRAM if readme is None else readme
                for path, text in tree.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                        f.write(text)
                problems = includes.check(root)
                for fragment in expected:
                    self.assertTrue(any(fragment in p for p in problems), (fragment, problems))
                if not expected:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), len(expected), problems)

    def test_build_directories_are_not_the_tree(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in dict(BASE, **{"README.md": DIAGRAM}).items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            os.makedirs(os.path.join(root, "build", "app"))
            open(os.path.join(root, "build", "CMakeCache.txt"), "w").close()
            with open(os.path.join(root, "build", "app", "generated.cpp"), "w") as f:
                f.write('#include "nowhere.h"\n')
            self.assertEqual(includes.check(root), [])


if __name__ == "__main__":
    unittest.main()
