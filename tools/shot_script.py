#!/usr/bin/env python3
"""Writes the driver commands that set a store up for a picture (used by tools/screenshots.sh).

A reopened store starts with its shelves empty (they are not saved), so this plays the store for a
while in a headless driver run on a copy of the save: it waits for the store to load, then the
shopkeeper fetches goods from each production point and stocks every shelf and machine that
takes them (teleporting, so the window replays it the same way), serving the queue where no
cashier works and collecting the money paid, and at the end stands between the checkout and
the shelves (or at the checkout, without a cashier) while the customers shop. Every
command that changes the game goes to OUT, one JSON line each, for the window's --script; the
shelves' counts at the end go to standard output.

    shot_script.py GAME SAVE_COPY SEED SCENE OUT [--stock SECONDS] [--hold SECONDS]

--stock 0 leaves the shelves as they are (a store just opened); --hold is the time the customers
have to shop at the end.
"""
import argparse
import json
import subprocess
import sys

FETCH_SECONDS = 5.0  # at a production point: about one good a second
STOCK_SECONDS = 3.0  # along a shelf: the whole stack goes in
COLLECT_SECONDS = 3.0  # at a desk's money pile
SERVE_SECONDS = 3.0  # at a checkout, for each customer in the queue


class Driver:
    def __init__(self, game, save_dir, seed, out):
        self.proc = subprocess.Popen(
            [game, "--headless", "--driver", "--save-dir", save_dir, "--seed", str(seed),
             "--ads-url", "file:///nonexistent"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.out = out
        self.time = 0.0

    def send(self, command, keep=True):
        line = json.dumps(command)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        while True:
            answer = self.proc.stdout.readline()
            if not answer:
                sys.exit(f"shot_script.py: the driver ended on {line}")
            if answer.startswith("{"):
                break
        result = json.loads(answer)
        if result.get("ok") is False:
            sys.exit(f"shot_script.py: the driver refused {line}: {answer.strip()}")
        if keep:
            self.out.write(line + "\n")
        if "time" in result:
            self.time = result["time"]
        return result

    def step(self, seconds):
        return self.send({"cmd": "step", "seconds": seconds})

    def state(self):
        return self.send({"cmd": "state"}, keep=False)

    def teleport(self, pos):
        return self.send({"cmd": "teleport", "x": pos[0], "z": pos[2]})

    def close(self):
        try:
            self.proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        self.proc.wait(timeout=30)


def shelves_of(state):
    """Every shelf that takes goods: the store's and the machines' input shelves."""
    shelves = [s for s in state["shelves"] if s["active"]]
    names = {(s["name"], tuple(s["position"])) for s in shelves}
    for machine in state["machines"]:
        if machine["active"]:
            for s in machine["inputs"]:
                if (s["name"], tuple(s["position"])) not in names:
                    shelves.append(dict(s, active=True))
    return shelves


def serve(d):
    """Where no cashier works, serves each desk's queue, then collects each desk's money."""
    state = d.state()
    staffed = any(c["atDesk"] for c in state["cashiers"])
    for desk in state["desks"]:
        if desk["queue"] > 0 and not staffed:
            d.teleport(desk["cashierPos"])
            d.step(min(SERVE_SECONDS * desk["queue"], 12.0))
    for desk in d.state()["desks"]:
        if desk["pile"] > 0:
            d.teleport(desk["moneyArea"])
            d.step(COLLECT_SECONDS)


def stock_round(d, shelves, deadline, serving=True):
    """Fills each shelf that is not full from the first production point of its good."""
    for shelf in shelves:
        if d.time >= deadline:
            return
        if serving:
            serve(d)
        state = d.state()
        now = [s for s in shelves_of(state)
               if s["name"] == shelf["name"] and s["position"] == shelf["position"]]
        if not now or now[0]["count"] >= now[0]["capacity"]:
            continue
        sources = [p for p in state["spawners"]
                   if p["active"] and p["food"] == shelf["shelfFoodName"]]
        if not sources:
            continue
        d.teleport(sources[0]["position"])
        d.step(FETCH_SECONDS)
        if not d.state()["player"]["carry"]:
            continue
        d.teleport(shelf["helperPos"])
        d.step(STOCK_SECONDS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("save_dir")
    parser.add_argument("seed", type=int)
    parser.add_argument("scene")
    parser.add_argument("out")
    parser.add_argument("--stock", type=float, default=150.0)
    parser.add_argument("--hold", type=float, default=5.0)
    args = parser.parse_args()

    with open(args.out, "w") as out:
        d = Driver(args.game, args.save_dir, args.seed, out)
        state = d.state()
        for _ in range(60):
            if state["scene"] == args.scene and state["shelves"] and state["player"]:
                break
            d.step(1)
            state = d.state()
        else:
            sys.exit(f"shot_script.py: {args.scene} did not load (the scene is {state['scene']})")
        d.step(1)

        # Raw goods first; later rounds take what the machines made meanwhile.
        deadline = d.time + args.stock
        for _ in range(4):
            stock_round(d, shelves_of(d.state()), deadline)
        # The customers have bought meanwhile: the store's own shelves once more, emptiest first,
        # while the queue waits.
        if args.stock > 0:
            shelves = [s for s in d.state()["shelves"] if s["active"]]
            shelves.sort(key=lambda s: s["count"] / max(s["capacity"], 1))
            stock_round(d, shelves, d.time + 60, serving=False)

        # The money the customers paid meanwhile; then, where a cashier works, halfway between
        # the checkout and the shelves, so the view takes in the queue, the desk and the shelves,
        # else at the checkout, serving.
        serve(d)
        state = d.state()
        shelves = [s["position"] for s in state["shelves"] if s["active"]]
        if state["desks"] and shelves:
            desk = state["desks"][0]["cashierPos"]
            if any(c["atDesk"] for c in state["cashiers"]):
                middle = [sum(p[i] for p in shelves) / len(shelves) for i in range(3)]
                d.teleport([(desk[i] + middle[i]) / 2 for i in range(3)])
            else:
                d.teleport(desk)
        d.step(args.hold)
        state = d.state()
        d.close()
    counts = " ".join(f"{s['count']}/{s['capacity']}" for s in shelves_of(state))
    print(f"shelves {counts}; customers {len(state['customers'])}; t={d.time:.1f}")


if __name__ == "__main__":
    main()
