#!/usr/bin/env python3
"""The function-length check on small sources: each case is a piece of C++ and the long functions
the check must name (name, line of the name, lines), with a limit of 5 lines."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools", "checks"))
import function_length  # noqa: E402

LONG_BODY = "{\n" + "  Step();\n" * 5 + "}\n"  # 7 lines with the name's

CASES = [
    # (what, source, expected (name, line, lines))
    ("a short function passes", "int F() {\n  return 1;\n}\n", []),
    ("a long function is named with its line and length", "\nvoid Run(int a)\n" + LONG_BODY,
     [("Run", 2, 8)]),
    ("a method defined outside its class", "void Door::Run() " + LONG_BODY, [("Door::Run", 1, 7)]),
    ("a method defined in its class, inside a namespace",
     "namespace a {\nclass Door : public Base {\n public:\n  void Run() const " + LONG_BODY +
     "};\n}\n", [("Door::Run", 4, 7)]),
    ("a table of data is no function, however long",
     "const int kTable[] = {\n" + "  1,\n" * 10 + "};\nstruct K { int a; } kK{\n" + "  1,\n" * 10 +
     "};\n", []),
    ("braces in comments, strings and characters do not count",
     'int F() {  // }\n  const char* s = "}}";\n  char c = \'}\';\n  /* } */ return 1;\n}\n'
     "void G() " + LONG_BODY, [("G", 6, 7)]),
    ("a raw string's braces do not count",
     'const char* F() {\n  return R"x(}\n})x";\n}\nvoid G() ' + LONG_BODY, [("G", 5, 7)]),
    ("a constructor's member initializers are not its body",
     "Door::Door() : a_{1}, b_(2), c_{} " + LONG_BODY, [("Door::Door", 1, 7)]),
    ("a lambda counts as part of its function",
     "void F() {\n  auto g = [] {\n" + "    Step();\n" * 4 + "  };\n}\n", [("F", 1, 8)]),
    ("a template and an operator",
     "template <typename T = int>\nbool operator==(T a, T b) " + LONG_BODY,
     [("operator==", 2, 7)]),
    ("preprocessor lines and digit separators",
     "#define OPEN {\nint F() { return 1'000; }\nvoid G() " + LONG_BODY, [("G", 3, 7)]),
    ("a default argument with braces", "void F(Options o = {}) " + LONG_BODY, [("F", 1, 7)]),
]


class FunctionLengthTest(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                self.assertEqual(function_length.long_functions(source, limit=5), expected)

    def test_a_tree_names_the_file_and_skips_the_tests(self):
        with tempfile.TemporaryDirectory() as root:
            for path in ("host/main.cpp", "tests/host/main_test.cpp", "bench/bench.cpp"):
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write("int main() " + LONG_BODY)
            self.assertEqual(function_length.check(root, limit=5),
                             ["host/main.cpp:1: main is 7 lines (at most 5)"])


if __name__ == "__main__":
    unittest.main()
