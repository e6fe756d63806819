#!/usr/bin/env python3
"""Checks the include graph against the allowed edges between folders.

Every #include in engine/, game/ and app/ is resolved to the file it names; the edge between the
including file's folder and the included file's folder must be in ALLOWED below. Folders are
matched by their top folder (game/ads/service counts as game/ads, app/driver/x.cpp as app/driver),
so moving files within a subsystem needs no change here. An app/ folder missing from the table may
use the engine, the game and the app's own support folders (see APP_DEFAULT), so new app rooms
pass until they need more.

Usage: check_layers.py [ROOT]       check the tree at ROOT (default: this script's repository)
       check_layers.py --graph ROOT print the folder edges found, one a line
Exit status 0 when every edge is allowed, 1 otherwise (each bad include is named).
"""
import os
import re
import sys

# Folder -> the folders it may include (besides itself). "engine" is the whole engine layer.
ALLOWED = {
    "engine": set(),
    # The game, lowest first.
    "game/core": {"engine"},
    "game/fixtures": {"engine", "game/core"},
    "game/movement": {"engine", "game/core"},
    "game/production": {"engine", "game/core"},
    "game/customers": {"engine", "game/core", "game/production"},
    "game/player": {"engine", "game/core", "game/movement", "game/production", "game/customers", "game/expansion",
                    "game/ads"},
    "game/staff": {"engine", "game/core", "game/player", "game/production"},
    "game/expansion": {"engine", "game/core", "game/movement", "game/customers", "game/production"},
    "game/ads": {"engine", "game/core", "game/movement", "game/expansion"},
    "game/upgrades": {"engine", "game/core", "game/movement", "game/ads", "game/player"},
    "game/custom": {"engine", "game/core", "game/ads"},
    "game/hud": {"engine", "game/core", "game/ads", "game/upgrades", "game/custom"},
    "game/away": {"engine", "game/core", "game/ads"},
    # The first session's guide watches the shop floor: it reads every room below the HUD.
    "game/guide": {"engine", "game/core", "game/movement", "game/production", "game/customers", "game/player",
                   "game/expansion"},
    "game/rewards": {"engine", "game/core", "game/ads", "game/upgrades", "game/custom", "game/away"},
    "game": {"engine", "game/*"},  # register.cpp: every component type
}
# Circles still to be unwound: each would be allowed in both directions above, and is listed here
# so that no further one slips in unnoticed. None today.
KNOWN_CIRCLES = set()
APP_DEFAULT = {"engine", "game/*", "app/*"}
ALLOWED_APP = {
    # The front end draws plain render lists and plays clips: it knows no engine or game type.
    "app/render": set(),
    "app/audio": set(),
}

ROOTS = ["engine/include", "engine/src", "game", "app"]
SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def folder_of(rel):
    """The folder node a repository-relative path belongs to, or None outside the layers."""
    parts = rel.split("/")
    if parts[0] == "engine":
        return "engine"
    if parts[0] in ("game", "app"):
        return parts[0] if len(parts) == 2 else parts[0] + "/" + parts[1]
    return None


def allowed(src, dst):
    if src == dst:
        return True
    if src.startswith("app"):
        table = ALLOWED_APP.get(src, APP_DEFAULT)
    else:
        table = ALLOWED.get(src)
        if table is None:
            return False
    for rule in table:
        if rule == dst or (rule.endswith("/*") and (dst == rule[:-2] or dst.startswith(rule[:-1]))):
            return True
    return False


def table_circle():
    """A circle of folders the game's table allows (beyond KNOWN_CIRCLES), as a list, or None."""
    nodes = [n for n in ALLOWED if n.startswith("game/")]
    known = {tuple(sorted(c)) for c in KNOWN_CIRCLES}
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in nodes:
            if nxt == node or not allowed(node, nxt) or tuple(sorted((node, nxt))) in known:
                continue
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for n in nodes:
        if n not in state:
            found = visit(n, [n])
            if found:
                return found
    return None


def resolve(root, including, name):
    here = os.path.dirname(including)
    for base in [here] + [os.path.join(root, r) for r in ROOTS]:
        path = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(path):
            return os.path.relpath(path, root).replace(os.sep, "/")
    return None


def edges(root):
    for top in ("engine", "game", "app"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if not SOURCE.search(f):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as fh:
                    text = fh.read()
                for m in INCLUDE.finditer(text):
                    target = resolve(root, path, m.group(1))
                    if target is None:
                        continue  # a system or package header
                    dst = folder_of(target)
                    if dst is not None:
                        yield rel, text.count("\n", 0, m.start()) + 1, folder_of(rel), dst, m.group(1)


def main(argv):
    graph = "--graph" in argv
    args = [a for a in argv if a != "--graph"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    if graph:
        for src, dst in sorted({(s, d) for _, _, s, d, _ in edges(root) if s != d}):
            print(f"{src} -> {dst}")
        return 0
    bad = 0
    found = set()
    for rel, line, src, dst, name in edges(root):
        found.add((src, dst))
        if not allowed(src, dst):
            print(f"{rel}:{line}: {src} -> {dst} is not an allowed edge (#include \"{name}\")")
            bad += 1
    for pair in sorted(KNOWN_CIRCLES, key=sorted):
        a, b = sorted(pair)
        if (a, b) not in found or (b, a) not in found:
            # A note, not a failure: the table may now be tightened.
            print(f"check_layers.py: note: {a} <-> {b} is no longer a circle; drop it from KNOWN_CIRCLES and its back edge")
    circle = table_circle()
    if circle:
        print("check_layers.py: ALLOWED lets folders include each other in a circle: " + " -> ".join(circle))
        bad += 1
    if bad:
        print(f"check_layers.py: {bad} layering problem(s)")
        return 1
    print("check_layers.py: the include graph keeps to the allowed edges")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
