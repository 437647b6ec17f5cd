#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The engine's include graph, by module, and its layering.

A module is a header and the source files named after it (position.h,
position.cpp, position_fen.cpp, ...). `scc` prints the strongly connected
components of the module graph that hold more than one module: each is a
knot whose modules cannot be built, tested or understood apart. `layers`
checks that every file under src/ includes only headers of its own folder
or of a folder before it, in the order below, and prints each breach.
"""
import re
import sys
from pathlib import Path

LAYERS = ["core", "position", "eval", "search", "uci", "booktool"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(src):
    return sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))


def module_of(path, stems):
    """The header stem that names the file's module: its own stem, or the
    longest header stem that its name extends with '_'."""
    stem = path.stem
    if stem in stems:
        return stem
    owners = [s for s in stems if stem.startswith(s + "_")]
    return max(owners, key=len) if owners else stem


def module_graph(src):
    files = sources(src)
    headers = {p.name: p for p in files if p.suffix == ".h"}
    stems = {p.stem for p in headers.values()}
    graph = {}
    for f in files:
        m = module_of(f, stems)
        graph.setdefault(m, set())
        for inc in INCLUDE.findall(f.read_text(errors="replace")):
            name = Path(inc).name
            if name in headers:
                target = module_of(headers[name], stems)
                if target != m:
                    graph[m].add(target)
    return graph


def strongly_connected(graph):
    """Tarjan's algorithm, iterative."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    component.append(top)
                    if top == node:
                        break
                result.append(sorted(component))
    return result


def layer_breaches(src):
    files = sources(src)
    where = {p.name: p.relative_to(src).parts[0] for p in files if len(p.relative_to(src).parts) > 1}
    breaches = []
    for f in files:
        parts = f.relative_to(src).parts
        if len(parts) < 2 or parts[0] not in LAYERS:
            continue
        own = LAYERS.index(parts[0])
        for inc in INCLUDE.findall(f.read_text(errors="replace")):
            folder = where.get(Path(inc).name)
            if folder in LAYERS and LAYERS.index(folder) > own:
                breaches.append(f"{f.relative_to(src)} includes {inc} of the later layer {folder}/")
    return breaches


def main(argv):
    if len(argv) != 3 or argv[1] not in ("scc", "layers"):
        print(f"usage: {argv[0]} scc|layers SRC_FOLDER", file=sys.stderr)
        return 2
    src = Path(argv[2])
    if argv[1] == "scc":
        knots = [c for c in strongly_connected(module_graph(src)) if len(c) > 1]
        for c in knots:
            print(f"{len(c)} modules: {' '.join(c)}")
        if not knots:
            print("no include cycle between modules")
        return 0
    breaches = layer_breaches(src)
    for b in breaches:
        print(b)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
