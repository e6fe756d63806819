#!/usr/bin/env python3
"""The include-graph check: it passes on the tree, and a copy of the tree with one back edge added
fails with the file and the edge named. A new app/ room passes without a table change."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "tools", "check_layers.py")

# (what, file to write or extend, include line, expected exit, fragments the output must hold)
CASES = [
    ("the engine reaching into the game", "engine/src/ref.cpp", '#include "core/GameManager.h"', 1,
     ["engine/src/ref.cpp:", "engine -> game/core"]),
    ("the engine reaching into the app", "engine/include/engine/log.h", '#include "render/camera_math.h"', 1,
     ["engine/include/engine/log.h:", "engine -> app/render"]),
    ("the ledger including the ad folder", "game/core/GameManager.cpp", '#include "ads/boosts/UISpeed.h"', 1,
     ["game/core/GameManager.cpp:", "game/core -> game/ads"]),
    ("customers reading the double-money boost itself", "game/customers/CustomerFamily.cpp",
     '#include "ads/boosts/DoubleRVUI.h"', 1, ["game/customers -> game/ads"]),
    ("the ad service including the upgrade menus", "game/ads/service/GAdManager.cpp",
     '#include "upgrades/UpgradeMenus.h"', 1, ["game/ads/service/GAdManager.cpp:", "game/ads -> game/upgrades"]),
    ("an item's family including the carriers", "game/production/FoodFamily_impl.h", '#include "player/Shopkeeper.h"', 1,
     ["game/production/FoodFamily_impl.h:1:", "game/production -> game/player"]),
    ("the drawing including the game", "app/render/layers_probe.cpp", '#include "core/GameManager.h"', 1,
     ["app/render/layers_probe.cpp:1:", "app/render -> game/core"]),
    ("a new app room using the engine and the game", "app/window/layers_probe.cpp",
     '#include "core/GameManager.h"\n#include <engine/engine.h>', 0, ["keeps to the allowed edges"]),
    ("the tree as it is", None, None, 0, ["keeps to the allowed edges"]),
]


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "tree")
        for top in ("engine", "game", "app"):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(copy, top),
                            ignore=shutil.ignore_patterns("*.png", "*.json", "*.wav", "*.ogg"))
        for what, rel, line, want, says in CASES:
            path = os.path.join(copy, rel) if rel else None
            before = None
            if path:
                before = open(path).read() if os.path.exists(path) else None
                os.makedirs(os.path.dirname(path), exist_ok=True)
                # The bad include goes first so that its line number is known when the file is new.
                with open(path, "w") as fh:
                    fh.write(line + "\n" + (before or ""))
            result = run(copy)
            out = result.stdout + result.stderr
            ok = result.returncode == want and all(s in out for s in says)
            if not ok:
                failures += 1
                print(f"FAIL {what}: exit {result.returncode} (wanted {want}), output:\n{out}")
            else:
                print(f"ok   {what}")
            if path:
                if before is None:
                    os.remove(path)
                else:
                    with open(path, "w") as fh:
                        fh.write(before)
    # And the real tree, not a copy.
    real = run(ROOT)
    if real.returncode != 0:
        failures += 1
        print("FAIL the repository's tree:\n" + real.stdout + real.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
