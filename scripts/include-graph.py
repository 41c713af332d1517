#!/usr/bin/env python3
"""The include graph of src/, folder by folder.

Prints a table of the quoted includes that run from one folder of src/ (a row) to another (a
column), how many folder pairs they tie, which folders include each other in a circle, and which
includes run uphill: to a folder that is not one of the lower floors that the including folder's
floor is built on (its `xelto_floor(FOLDER LOWER...)` line in src/CMakeLists.txt, and theirs in
turn). A folder without such a line has no lower floors: everything it includes from another
folder runs uphill.

Usage: scripts/include-graph.py [--check] [--top] [--floors FILE] [--layout FILE] [SRC]
  --check         exit with status 1 when an include runs uphill or folders include each other
  --top           count each top folder of src/ as one (platform/sdl as platform), without floors
  --floors FILE   read the xelto_floor lines from FILE instead of SRC/CMakeLists.txt (to measure
                  an older tree, which had none, against a floor order written for it)
  --layout FILE   only check that FILE's layout table (HACKING.md) (its rows `src/FOLDER/` | floors it
                  builds on | ...) lists every folder of SRC that holds files, each with the
                  floors its xelto_floor line names; exit with status 1 where it does not
  SRC             the source folder (default: src beside this script's folder)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FLOOR = re.compile(r"^\s*xelto_floor\(([^)]*)\)", re.M)
SOURCE = (".h", ".hpp", ".c", ".cc", ".cpp")


def source_files(src):
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith(SOURCE):
                yield os.path.join(root, name)


TOP = False


def folder_of(src, path):
    folder = os.path.relpath(os.path.dirname(path), src).replace(os.sep, "/")
    return folder.split("/")[0] if TOP else folder


def resolve(src, including, name):
    """The file under src that `#include "name"` names: beside the including file first, then
    from src itself; None for a header outside src."""
    for base in (os.path.dirname(including), src):
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path) and os.path.commonpath([path, src]) == src:
            return path
    return None


def read_floors(cmake):
    """{folder: [lower floors it is built on]} from the xelto_floor lines of the CMake file
    `cmake`, or {} when it has none."""
    if not os.path.isfile(cmake):
        return {}
    with open(cmake, encoding="utf-8") as f:
        text = f.read()
    floors = {}
    for m in FLOOR.finditer(text):
        words = m.group(1).split()
        if words:  # a folder declared twice (for two kinds of build) has both lists
            floors.setdefault(words[0], [])
            floors[words[0]] += [w for w in words[1:] if w not in floors[words[0]]]
    return floors


def below(floors, folder, seen=None):
    """Every floor that lies below `folder`, through the floors it is built on."""
    seen = set() if seen is None else seen
    for lower in floors.get(folder, []):
        if lower not in seen:
            seen.add(lower)
            below(floors, lower, seen)
    return seen


def circles(edges, folders):
    """Groups of folders that include each other, directly or round a loop (Tarjan)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    for v in folders:
        if v not in index:
            visit(v)
    return out


LAYOUT_ROW = re.compile(r"^\|\s*`src/([^`]*?)/?`\s*\|([^|]*)\|")


def check_layout(readme, src, floors):
    """The differences between the layout table (HACKING.md) and the folders and floors of src."""
    with open(readme, encoding="utf-8") as f:
        rows = {}
        for line in f:
            m = LAYOUT_ROW.match(line)
            if m:
                rows[m.group(1)] = sorted(re.findall(r"`([^`]+)`", m.group(2)))
    folders = {folder_of(src, p) for p in source_files(src)}
    wrong = ["%s: not in the layout table" % f for f in sorted(folders - set(rows))]
    wrong += ["%s: in the layout table, but not a folder of src" % f
              for f in sorted(set(rows) - folders)]
    for f in sorted(folders & set(rows)):
        declared = sorted(floors.get(f, []))
        if rows[f] != declared:
            wrong.append("%s: the table says it builds on %s, src/CMakeLists.txt on %s" %
                         (f, " ".join(rows[f]) or "nothing", " ".join(declared) or "nothing"))
    return wrong


def option_value(args, name):
    """Takes `name VALUE` out of args; the value, None when absent, False when it lacks one."""
    if name not in args:
        return None
    at = args.index(name)
    if at + 1 >= len(args):
        return False
    value = args[at + 1]
    del args[at:at + 2]
    return value


def main(argv):
    global TOP
    check = "--check" in argv
    TOP = "--top" in argv
    args = [a for a in argv if a not in ("--check", "--top")]
    floors_file = option_value(args, "--floors")
    readme = option_value(args, "--layout")
    if floors_file is False or readme is False:
        print("usage: include-graph.py [--check] [--top] [--floors FILE] [--layout FILE] [SRC]",
              file=sys.stderr)
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    src = os.path.abspath(args[0] if args else os.path.join(here, "..", "src"))
    for given in (floors_file, readme):
        if given is not None and not os.path.isfile(given):
            print("include-graph.py: no file %s" % given, file=sys.stderr)
            return 2
    floors = {} if TOP else read_floors(floors_file or os.path.join(src, "CMakeLists.txt"))
    if readme is not None:
        wrong = check_layout(readme, src, floors)
        for line in wrong:
            print("layout table: " + line)
        if not wrong:
            print("layout table: every folder of src/, each on the floors it builds on")
        return 1 if wrong else 0

    edges = {}  # folder -> {folder: include lines}
    lines = {}  # (from, to) -> first include line seen, for the uphill list
    folders = set()
    files = list(source_files(src))
    for path in files:
        me = folder_of(src, path)
        folders.add(me)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(src, path, m.group(1))
                if target is None:
                    continue
                to = folder_of(src, target)
                if to == me:
                    continue
                edges.setdefault(me, {}).setdefault(to, 0)
                edges[me][to] += 1
                where = "%s:%d %s" % (os.path.relpath(path, src), number, m.group(1))
                lines.setdefault((me, to), where)

    order = sorted(folders)
    width = max(len(f) for f in order)
    print("includes from the row's folder into the column's (src/%s, %d files)" %
          ("" if not floors else "with floors", len(files)))
    print("   %-*s %s" % (width, "", " ".join("%3d" % (i + 1) for i in range(len(order)))))
    for i, f in enumerate(order):
        row = ["%3s" % (edges.get(f, {}).get(t, "") if t != f else ".") for t in order]
        print("%2d %-*s %s" % (i + 1, width, f, " ".join(row)))

    pairs = {tuple(sorted((a, b))) for a in edges for b in edges[a]}
    both = [p for p in pairs if p[1] in edges.get(p[0], {}) and p[0] in edges.get(p[1], {})]
    loops = circles(edges, order)
    uphill = []
    for a in sorted(edges):
        allowed = below(floors, a)
        for b in sorted(edges[a]):
            if b not in allowed:
                uphill.append((a, b, edges[a][b], lines[(a, b)]))
    total = sum(sum(t.values()) for t in edges.values())
    print()
    print("folders: %d; include lines between folders: %d; folder pairs tied: %d of %d" %
          (len(order), total, len(pairs), len(order) * (len(order) - 1) // 2))
    print("pairs that include each other: %d; circles of folders: %d%s" %
          (len(both), len(loops), "".join("\n  circle: " + " ".join(c) for c in loops)))
    if floors:
        print("uphill includes (to a folder that is not a lower floor): %d folder pairs, %d lines" %
              (len(uphill), sum(u[2] for u in uphill)))
        for a, b, n, where in uphill:
            print("  %s -> %s (%d), first: %s" % (a, b, n, where))
        missing = sorted(f for f in order if f not in floors)
        if missing:
            print("folders without a floor: " + " ".join(missing))
    elif TOP:
        print("top folders only (--top): not checked against the floors")
    else:
        print("no floors declared (no xelto_floor lines in src/CMakeLists.txt)")
    if check and (uphill or loops or (floors and any(f not in floors for f in order))):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
