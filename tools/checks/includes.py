#!/usr/bin/env python3
"""Checks every #include of the tree against the layer diagram in README.md.

The diagram is the fenced block after the line `<!-- layers -->` in the README: one line per
layer, `FROM → TO TO ...` (or `->`), where a layer is a folder from the source root (`pc`,
`host/terminal`) and `*` on the right means every layer. A file belongs to the longest layer
its path starts with; so does the file an include names. An include within one layer is always
allowed. The check fails, naming the file, the line and the arrow, when

  - an include crosses an arrow the diagram does not draw,
  - an include names a file that is not in the tree,
  - a C or C++ file lies in no layer,
  - the diagram names a layer that is not a folder, draws an arrow no include uses, or has a
    cycle (then the layers are not layers).

Usage: includes.py [SOURCE_ROOT]   (default: the tree this script is in)
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ARROW = re.compile(r"\s*(?:→|->)\s*")
MARKER = "<!-- layers -->"


class DiagramError(Exception):
    pass


def read_diagram(readme_path):
    """The diagram as {layer: set of layers it may include}, with line numbers for messages."""
    with open(readme_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == MARKER)
    except StopIteration:
        raise DiagramError(f"{readme_path}: no line '{MARKER}' before the layer diagram")
    fence = start + 1
    while fence < len(lines) and not lines[fence].strip():
        fence += 1
    if fence >= len(lines) or not lines[fence].startswith("```"):
        raise DiagramError(f"{readme_path}:{start + 1}: '{MARKER}' is not followed by a ``` block")
    arrows, where = {}, {}
    for number in range(fence + 1, len(lines)):
        line = lines[number]
        if line.startswith("```"):
            return arrows, where
        if not line.strip():
            continue
        parts = ARROW.split(line.strip(), maxsplit=1)
        if len(parts) != 2:
            raise DiagramError(f"{readme_path}:{number + 1}: not 'LAYER → LAYER ...': {line!r}")
        source = parts[0].strip()
        if source in arrows:
            raise DiagramError(f"{readme_path}:{number + 1}: layer {source} is drawn twice")
        arrows[source] = set(parts[1].split())
        where[source] = number + 1
    raise DiagramError(f"{readme_path}:{fence + 1}: the layer diagram's block is not closed")


def layer_of(path, layers):
    """The longest layer `path` (from the source root, with /) lies in, or None."""
    best = None
    for layer in layers:
        if (path == layer or path.startswith(layer + "/")) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def source_files(root):
    """Every C and C++ file of the tree, from the root, skipping build directories (build*/ at the
    top, any folder with a CMakeCache.txt) and dot folders."""
    for directory, subdirs, files in os.walk(root):
        top = directory == root
        subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and d != "node_modules" and
                            not (top and d.startswith("build")) and
                            not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def find_cycle(arrows):
    """One cycle of the diagram as a list of layers, or None."""
    state = {}

    def visit(layer, trail):
        state[layer] = "open"
        for target in sorted(arrows.get(layer, ())):
            if target == "*":
                continue
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target]
            if target not in state:
                cycle = visit(target, trail + [target])
                if cycle:
                    return cycle
        state[layer] = "done"
        return None

    for layer in sorted(arrows):
        if layer not in state:
            cycle = visit(layer, [layer])
            if cycle:
                return cycle
    return None


def check(root):
    """The problems found, one message each (empty when the tree keeps to its layers)."""
    readme = os.path.join(root, "README.md")
    try:
        arrows, where = read_diagram(readme)
    except (DiagramError, OSError) as error:
        return [str(error)]
    problems = []
    for layer, targets in sorted(arrows.items()):
        for name in sorted({layer} | (targets - {"*"})):
            if not os.path.isdir(os.path.join(root, name)):
                problems.append(f"README.md:{where[layer]}: layer {name} is not a folder of the tree")
                continue
            if name not in arrows:
                problems.append(f"README.md:{where[layer]}: {layer} → {name}: {name} has no line of "
                                "its own in the diagram")
    cycle = find_cycle(arrows)
    if cycle:
        problems.append("README.md: the layer diagram has a cycle: " + " → ".join(cycle))

    used = set()
    for path in source_files(root):
        source = layer_of(path, arrows)
        if source is None:
            problems.append(f"{path}: lies in no layer of the diagram in README.md")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                if "/" in name:
                    included = os.path.normpath(name).replace(os.sep, "/")
                else:  # beside the including file
                    included = os.path.normpath(os.path.join(os.path.dirname(path), name))
                    included = included.replace(os.sep, "/")
                if not os.path.isfile(os.path.join(root, included)):
                    problems.append(f"{path}:{number}: includes \"{name}\", which is not in the tree")
                    continue
                target = layer_of(included, arrows)
                if target is None or target == source:
                    continue
                if target in arrows[source]:
                    used.add((source, target))
                elif "*" not in arrows[source]:
                    problems.append(f"{path}:{number}: includes \"{name}\": {source} → {target} is "
                                    "not an arrow of the layer diagram in README.md")
    for layer, targets in sorted(arrows.items()):
        for target in sorted(targets - {"*"}):
            if (layer, target) not in used and target != layer:
                problems.append(f"README.md:{where[layer]}: {layer} → {target}: no include uses "
                                "this arrow; draw only what the code does")
    return problems


def main(argv, check_tree=None):
    """Runs `check_tree` (this file's check by default) on the tree argv[1] names, else the tree
    this script is in; prints each problem on standard error. The exit status: 1 for problems."""
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "..", "..")
    problems = (check_tree or check)(os.path.abspath(root))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
