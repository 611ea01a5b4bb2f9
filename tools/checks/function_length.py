#!/usr/bin/env python3
"""Fails on a function of the program's own code longer than 80 lines.

A function's length is counted from the line of its name to the line of its closing brace; a
lambda or a local class inside it counts as part of it. The tests (`tests/`) and the benchmarks
(`bench/`) are not checked, and neither are tables of data: an initializer (`= {...}`,
`kTable{...}`) is not a function, however long.

The scan needs no build: it drops comments, string and character literals and preprocessor
lines, then follows the braces. At namespace and class scope a `{` opens a namespace, a class, an
initializer or a function body, told apart by the declaration before it; a function body is
skipped to its matching brace and measured. Each long function is named with the file and the
line of its name:

  host/main.cpp:74: main is 158 lines (at most 80)

Usage: function_length.py [SOURCE_ROOT]   (default: the tree this script is in)
"""

import os
import re
import sys

import includes

LIMIT = 80
SKIPPED = ("tests/", "bench/")

# A raw string's opening: an optional encoding prefix, R, a quote, a delimiter of up to 16
# characters and the parenthesis.
RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s"]{0,16})\(')
TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|\d[\w.']*|::|->|==|!=|<=|>=|&&|\|\||\S")
CLASS_KEYS = {"class", "struct", "union"}
# Keywords whose parenthesis is not a parameter list: `decltype(x) f()`, `alignas(8) T t`.
NOT_PARAMETERS = {"decltype", "alignas", "__attribute__", "noexcept", "sizeof", "alignof",
                  "__declspec", "requires"}


def blank(text):
    """`text` with comments, literals and preprocessor lines replaced by spaces (line ends kept),
    so that only code is left with its braces on their own lines."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = RAW_STRING.match(text, i)
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = text.find(")" + raw.group(1) + '"', raw.end())
            end = n if close < 0 else close + len(raw.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c == '"' or (c == "'" and not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"))):
            # A string or character literal; a ' after a digit or letter is a digit separator.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(c + " " * (end - i - 2) + c if end - i >= 2 else c)
            i = end
            continue
        out.append(c)
        i += 1
    return "".join(out)


def tokens(text):
    """(token, line) pairs of blanked text."""
    result = []
    for number, line in enumerate(text.split("\n"), 1):
        for match in TOKEN.finditer(line):
            result.append((match.group(0), number))
    return result


def matching(toks, i, open_, close):
    """The index of the token closing the group that opens at toks[i]."""
    depth = 0
    for j in range(i, len(toks)):
        if toks[j][0] == open_:
            depth += 1
        elif toks[j][0] == close:
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def without_template_heads(statement):
    """The declaration without its leading `template <...>` heads."""
    while len(statement) >= 2 and statement[0][0] == "template" and statement[1][0] == "<":
        depth, j = 0, 1
        while j < len(statement):
            depth += {"<": 1, ">": -1}.get(statement[j][0], 0)
            if depth == 0:
                break
            j += 1
        statement = statement[j + 1:]
    return statement


def top_level(statement):
    """The indexes of the declaration's tokens outside parentheses and brackets."""
    depth = 0
    for k, (tok, _) in enumerate(statement):
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
        elif depth == 0:
            yield k


def parameter_list(statement):
    """The index of the `(` of a function's parameters in a declaration, or None."""
    depth = 0
    for k, (tok, _) in enumerate(statement):
        if tok == "(":
            if depth == 0:
                before = statement[k - 1][0] if k else ""
                if before not in NOT_PARAMETERS:
                    return k
            depth += 1
        elif tok == ")":
            depth -= 1
    return None


def function_name(statement, paren):
    """The name before the parameter list: `CallerLink::Relay`, `operator==`, `~Door`."""
    words = [tok for tok, _ in statement[:paren]]
    if "operator" in words[-3:]:
        k = len(words) - 1 - words[::-1].index("operator")
    else:
        k = len(words) - 1
    while k >= 1 and words[k - 1] == "~" or k >= 2 and words[k - 1] == "::":
        k -= 1 if words[k - 1] == "~" else 2
    return "".join(words[max(k, 0):]) or "?"


def classify(statement):
    """What a `{` after this declaration opens: 'scope' (namespace, class, extern "C"),
    'function' (with the name and the index of the parameter list) or 'data'."""
    statement = without_template_heads(statement)
    words = [tok for tok, _ in statement]
    if not words or words[0] == "namespace" or words[:2] == ["inline", "namespace"]:
        return ("scope", None) if words else ("data", None)
    if words == ["extern"]:
        return ("scope", None)
    top = list(top_level(statement))
    for k in top:
        if words[k] == "=" and not (k > 0 and words[k - 1] == "operator"):
            return ("data", None)
    paren = parameter_list(statement)
    for k in top:
        if paren is not None and k > paren:
            break
        if words[k] in CLASS_KEYS and not (k > 0 and words[k - 1] in ("<", ",", "enum")):
            return ("class", words[k + 1] if k + 1 < len(words) else "")
        if words[k] == "enum":
            return ("data", None)
    if paren is None:
        return ("data", None)
    return ("function", paren)


def long_functions(text, limit=LIMIT):
    """(name, first line, lines) of each function in C++ source `text` longer than `limit`."""
    toks = tokens(blank(text))
    found = []
    scopes = [""]  # the enclosing classes' names ("" for a namespace or the file)
    statement = []
    i = 0
    while i < len(toks):
        tok, line = toks[i]
        if tok == "}":
            if len(scopes) > 1:
                scopes.pop()
            statement = []
            i += 1
            continue
        if tok == ";":
            statement = []
            i += 1
            continue
        if tok == ":" and len(statement) == 1 and statement[0][0] in (
                "public", "private", "protected"):
            statement = []
            i += 1
            continue
        if tok in "([":
            # A group within a declaration: default arguments and the like, braces included.
            end = matching(toks, i, tok, ")" if tok == "(" else "]")
            statement.extend(toks[i:end + 1])
            i = end + 1
            continue
        if tok != "{":
            statement.append(toks[i])
            i += 1
            continue
        kind, detail = classify(statement)
        if kind == "function":
            start = without_template_heads(statement)
            paren = detail
            # A constructor's member initializers: `: a_(1), b_{2} {`; the brace of a member's
            # initializer follows its name, the body's follows a `)` or `}`.
            close = matching(start, paren, "(", ")")
            tail = start[close + 1:]
            initializers = any(tail[k][0] == ":" for k in top_level(tail))
            if initializers and statement and (statement[-1][0][0].isalnum() or
                                               statement[-1][0] in ("_", ">")):
                end = matching(toks, i, "{", "}")
                statement.extend(toks[i:end + 1])
                i = end + 1
                continue
            end = matching(toks, i, "{", "}")
            name = function_name(start, paren)
            if scopes[-1] and "::" not in name:
                name = scopes[-1] + "::" + name
            first = start[paren - 1][1] if paren else line
            length = toks[end][1] - first + 1
            if length > limit:
                found.append((name, first, length))
            statement = []
            i = end + 1
            continue
        if kind == "data":
            end = matching(toks, i, "{", "}")
            statement.extend(toks[i:end + 1])
            i = end + 1
            continue
        outer = scopes[-1]
        scopes.append((outer + "::" if outer else "") + detail if kind == "class" else "")
        statement = []
        i += 1
    return found


def check(root, limit=LIMIT):
    """The problems found, one message each (empty when every function is short enough)."""
    problems = []
    for path in includes.source_files(root):
        if path.startswith(SKIPPED):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name, line, length in long_functions(text, limit):
            problems.append(f"{path}:{line}: {name} is {length} lines (at most {limit})")
    return problems


if __name__ == "__main__":
    sys.exit(includes.main(sys.argv, check))
