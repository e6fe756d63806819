#!/usr/bin/env python3
"""Balance report of autopilot runs.

    report.py RUN_DIR                      one run: RUN_DIR/report.html from its CSV files
    report.py --balance OUT_DIR RUN_DIR... several seeds: OUT_DIR/report.html with the median and
                                           spread of each step's time (and OUT_DIR/steps.csv)

A run folder holds what `shopgame --headless --autopilot --report DIR` writes: events.csv (time,
store, event, money), money.csv (minute, store, money, income, spent) and activity.csv (store,
activity, seconds). The plots are PNG pictures made with matplotlib, inlined in the page.
"""
import base64
import csv
import html
import io
import os
import stat
import statistics
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

STORE_NAMES = {1: "grocer (Game)", 2: "cafe (Store_2)", 3: "pizzeria (Store_3)"}


def write_in_place(path, text):
    """Writes a new temporary file beside `path` and renames it into place: a link planted under
    the name is replaced, never written through; anything there but a regular file of this user
    is refused."""
    try:
        st = os.lstat(path)
        if not stat.S_ISREG(st.st_mode) or st.st_uid != os.geteuid():
            sys.exit("report.py: %s is not a report file this game wrote; not replaced" % path)
    except FileNotFoundError:
        pass
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix="." + os.path.basename(path) + ".")
    try:
        os.chmod(temp, 0o644)
        with os.fdopen(fd, "w") as f:
            f.write(text)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def picture(fig):
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=90, bbox_inches="tight")
    plt.close(fig)
    return '<img alt="plot" src="data:image/png;base64,%s">' % base64.b64encode(buf.getvalue()).decode()


def page(title, body):
    return (
        "<!doctype html><html><head><meta charset='utf-8'><title>%s</title>"
        "<style>body{font-family:sans-serif;margin:2em;max-width:1100px}"
        "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 8px;text-align:right}"
        "th{background:#eee}img{max-width:100%%;display:block;margin:1em 0}</style></head>"
        "<body><h1>%s</h1>%s</body></html>" % (html.escape(title), html.escape(title), body)
    )


def table(header, rows):
    out = ["<table><tr>%s</tr>" % "".join("<th>%s</th>" % html.escape(str(h)) for h in header)]
    for r in rows:
        out.append("<tr>%s</tr>" % "".join("<td>%s</td>" % html.escape(str(c)) for c in r))
    out.append("</table>")
    return "".join(out)


# Events that repeat through a run (rewarded ads, spins, upgrade levels, restarts): marked on the
# money plot and counted, but not steps of their own in the time-to-step plot.
def repeating(name):
    return name == "restart" or name == "spin" or name.startswith(("ad:", "capacity:", "speed:"))


def minutes(seconds):
    return "%.1f" % (float(seconds) / 60.0)


def run_report(run_dir):
    events = read_csv(os.path.join(run_dir, "events.csv"))
    money = read_csv(os.path.join(run_dir, "money.csv"))
    activity = read_csv(os.path.join(run_dir, "activity.csv"))
    parts = []

    # Money over time, every unlock and store marked.
    fig, ax = plt.subplots(figsize=(11, 4))
    xs = [int(r["minute"]) + 1 for r in money]
    ax.plot(xs, [int(r["money"]) for r in money], color="tab:green", label="money at the end of the minute")
    for e in events:
        t = float(e["time"]) / 60.0
        name = e["event"]
        if name.startswith("unlock:") or name.startswith("store:") or name == "first-sale":
            colour = "tab:red" if name.startswith("store:") else "tab:gray"
            ax.axvline(t, color=colour, linewidth=0.8, alpha=0.6)
            ax.annotate(name, (t, ax.get_ylim()[1]), rotation=90, fontsize=7, va="top", ha="right")
    # Upgrades, rewarded ads, spins and looks as marks along the bottom.
    marks = [("capacity or speed upgrade", "^", "tab:purple", lambda n: n.startswith(("capacity:", "speed:"))),
             ("rewarded ad watched", "o", "tab:orange", lambda n: n.startswith("ad:")),
             ("spin claimed", "*", "tab:olive", lambda n: n == "spin"),
             ("outfit or hat bought", "D", "tab:pink", lambda n: n.startswith(("outfit:", "hat:")))]
    low, high = ax.get_ylim()
    for row, (label, marker, colour, match) in enumerate(marks):
        ts = [float(e["time"]) / 60.0 for e in events if match(e["event"])]
        if ts:  # one row each, below the money line
            y = low - (row + 1) * 0.05 * (high - low)
            ax.scatter(ts, [y] * len(ts), marker=marker, color=colour, s=22, label=label, zorder=3, clip_on=False)
    ax.set_xlabel("simulated minutes")
    ax.set_ylabel("coins")
    ax.set_title("Money over time (lines: unlocks, red: a store bought; marks: upgrades, ads, spins, looks)")
    ax.legend(loc="upper left", fontsize=8)
    parts.append("<h2>Money over time</h2>" + picture(fig))

    # Income per minute per store.
    fig, ax = plt.subplots(figsize=(11, 3.5))
    for store in sorted({int(r["store"]) for r in money}):
        rows = [r for r in money if int(r["store"]) == store]
        ax.plot([int(r["minute"]) + 1 for r in rows], [int(r["income"]) for r in rows], marker=".",
                linewidth=1, label=STORE_NAMES.get(store, str(store)))
    ax.set_xlabel("simulated minutes")
    ax.set_ylabel("coins collected in the minute")
    ax.set_title("Income per minute, by store")
    ax.legend(fontsize=8)
    parts.append("<h2>Income per minute</h2>" + picture(fig))

    # Time to each step.
    steps = [e for e in events if e["event"] != "all" and not repeating(e["event"])]
    if steps:
        fig, ax = plt.subplots(figsize=(11, 0.3 * len(steps) + 1.2))
        ax.barh(range(len(steps)), [float(e["time"]) / 60.0 for e in steps], color="tab:blue")
        ax.set_yticks(range(len(steps)))
        ax.set_yticklabels(["%s (store %s)" % (e["event"], e["store"]) for e in steps], fontsize=8)
        ax.invert_yaxis()
        ax.set_xlabel("simulated minutes from a fresh start")
        ax.set_title("Time to each step")
        parts.append("<h2>Time to each step</h2>" + picture(fig))

    # Share of time.
    stores = sorted({int(r["store"]) for r in activity})
    kinds = ["walking", "waiting", "serving", "paying"]
    if stores:
        fig, ax = plt.subplots(figsize=(8, 3))
        left = [0.0] * len(stores)
        for kind in kinds:
            share = []
            for i, s in enumerate(stores):
                total = sum(float(r["seconds"]) for r in activity if int(r["store"]) == s) or 1.0
                part = sum(float(r["seconds"]) for r in activity if int(r["store"]) == s and r["activity"] == kind)
                share.append(100.0 * part / total)
            ax.barh([STORE_NAMES.get(s, str(s)) for s in stores], share, left=left, label=kind)
            left = [a + b for a, b in zip(left, share)]
        ax.set_xlabel("% of the shopkeeper's time in the store")
        ax.set_title("Walking, waiting, serving and paying")
        ax.legend(fontsize=8, ncol=4, loc="lower center", bbox_to_anchor=(0.5, -0.55))
        parts.append("<h2>Where the time goes</h2>" + picture(fig))

    rows = []
    previous = 0.0
    for e in events:
        t = float(e["time"])
        rows.append((e["event"], e["store"], minutes(t), minutes(t - previous), e["money"]))
        previous = t
    parts.append("<h2>Events</h2>" + table(["event", "store", "minute", "minutes since the last", "money"], rows))
    write_in_place(os.path.join(run_dir, "report.html"),
                   page("Balance report: " + os.path.basename(os.path.abspath(run_dir)), "".join(parts)))


def balance_report(out_dir, run_dirs):
    os.makedirs(out_dir, exist_ok=True)
    times = {}  # step -> [simulated seconds of its first time in each run]
    counts = {}  # step -> how often it happened in all runs (restarts can repeat)
    walls = []
    for d in run_dirs:
        path = os.path.join(d, "events.csv")
        if not os.path.exists(path):
            print("report.py: %s has no events.csv (the run failed?)" % d, file=sys.stderr)
            continue
        seen = set()
        for e in read_csv(path):
            counts[e["event"]] = counts.get(e["event"], 0) + 1
            if e["event"] not in seen:
                seen.add(e["event"])
                times.setdefault(e["event"], []).append(float(e["time"]))
        wall = os.path.join(d, "wall.txt")
        if os.path.exists(wall):
            with open(wall) as f:
                walls.append(float(f.read().strip() or 0))
    runs = len(run_dirs)
    # Steps in the order the runs meet them; what repeats (restarts of a jammed checkout, ads,
    # spins, upgrade levels) last.
    steps = sorted(times, key=lambda s: (repeating(s), statistics.median(times[s])))
    rows = []
    for s in steps:
        v = sorted(times[s])
        q = statistics.quantiles(v, n=4) if len(v) >= 2 else [v[0], v[0], v[0]]
        rows.append((s, "%d/%d" % (len(v), runs), counts[s], minutes(statistics.median(v)), minutes(v[0]),
                     minutes(v[-1]), minutes(q[2] - q[0])))
    with open(os.path.join(out_dir, "steps.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["step", "runs", "times", "median_min", "min_min", "max_min", "iqr_min"])
        w.writerows(rows)
    parts = ["<p>%d runs. Times are simulated minutes from a fresh start (the 9 s loading screen "
             "included) to the first time each step happened; <i>runs</i> counts the runs that reached "
             "it, <i>times</i> how often it happened in all of them (restarts of a jammed checkout, "
             "rewarded ads, spins and upgrade levels repeat; they are listed last and left out of the "
             "plot).</p>" % runs]
    parts.append(table(["step", "runs", "times", "median", "min", "max", "IQR"], rows))
    if walls:
        parts.append("<p>Wall time per run: median %.1f s, min %.1f s, max %.1f s.</p>"
                     % (statistics.median(walls), min(walls), max(walls)))
    plotted = [s for s in steps if not repeating(s)]
    if plotted:
        fig, ax = plt.subplots(figsize=(11, 0.32 * len(plotted) + 1.2))
        ax.boxplot([[t / 60.0 for t in times[s]] for s in plotted], vert=False, labels=plotted, whis=(0, 100))
        ax.invert_yaxis()
        ax.set_xlabel("simulated minutes from a fresh start")
        ax.set_title("Time to each step over %d seeds (box: quartiles, whiskers: min and max)" % runs)
        ax.tick_params(axis="y", labelsize=8)
        parts.append(picture(fig))
    links = "".join('<li><a href="%s">%s</a></li>' % (html.escape(os.path.relpath(os.path.join(d, "report.html"), out_dir)),
                                                       html.escape(os.path.basename(d))) for d in run_dirs
                    if os.path.exists(os.path.join(d, "report.html")))
    if links:
        parts.append("<h2>Runs</h2><ul>%s</ul>" % links)
    write_in_place(os.path.join(out_dir, "report.html"), page("Balance over %d seeds" % runs, "".join(parts)))


def main(argv):
    if len(argv) >= 3 and argv[1] == "--balance":
        balance_report(argv[2], argv[3:])
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        run_report(argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
