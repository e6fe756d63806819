#!/usr/bin/env python3
"""Balance report of autopilot runs.

    report.py RUN_DIR       one run: RUN_DIR/report.html from its CSV files
    report.py --balance OUT_DIR [--label NAME] RUN_DIR... [--label NAME RUN_DIR...]
                            several seeds, in groups side by side (e.g. "with ads" and "no ads"):
                            OUT_DIR/report.html, summary.csv (the headline numbers), tiles.csv
                            (each purchase), steps.csv (each step's time) and headline.md, the
                            headline as a markdown table, also printed on standard output

A run folder holds what `shopgame --headless --autopilot --report DIR` writes: events.csv (time,
store, event, money, price), money.csv (minute, store, money, income, spent), activity.csv
(store, activity, seconds) and buyable.csv (time, store, money, cheapest: the cheapest purchase
left, from that time on). The plots are PNG pictures made with matplotlib, inlined in the page.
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


def pyplot():
    """matplotlib's pyplot, drawing into files only; imported when a picture is made, so the numbers
    can be read (and tested) without it."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    return plt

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
    plt = pyplot()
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


# Events that repeat through a run (rewarded ads, full-screen ads, spins, upgrade levels,
# restarts): marked on the money plot and counted, but not steps of their own in the step plots.
def repeating(name):
    return (name in ("restart", "spin", "interstitial", "app-open")
            or name.startswith(("ad:", "capacity:", "speed:", "outfit:", "hat:")))


def minutes(seconds):
    return "%.1f" % (float(seconds) / 60.0)


# ---- what a run's CSV files say (plain numbers, no plots) -----------------------------------------

def price_of(event):
    """A purchase's price from its events.csv row, or None (no price column, or not a purchase)."""
    text = (event.get("price") or "").strip()
    return int(text) if text else None


def waits(buyable):
    """Stretches (start, end) in seconds with nothing affordable: something is left to buy and the
    cheapest of it costs more than the money. Each buyable.csv row holds until the next one (the
    last marks the end of the run); waiting rows in a row make one stretch, whatever the store."""
    out = []
    rows = sorted(buyable, key=lambda r: float(r["time"]))
    for here, after in zip(rows, rows[1:]):
        cheapest = here["cheapest"].strip()
        if not cheapest or int(here["money"]) >= int(cheapest):
            continue
        start, end = float(here["time"]), float(after["time"])
        if out and out[-1][1] == start:
            out[-1] = (out[-1][0], end)
        else:
            out.append((start, end))
    return out


def income_per_minute_before(money, store, seconds, window=3):
    """The store's mean income per minute over the `window` simulated minutes before the one
    `seconds` falls in (only minutes the run spent there), or None when it spent none there."""
    minute = int(float(seconds) // 60)
    incomes = [int(r["income"]) for r in money
               if int(r["store"]) == store and minute - window <= int(r["minute"]) < minute]
    return sum(incomes) / len(incomes) if incomes else None


def finished_income(events, money):
    """store -> mean income per minute once the store was done (every tile paid, every helper
    hired): the whole minutes after the done:N event that the run spent in that store alone, the
    run's last (partial) minute left out. Only stores with such a minute are listed."""
    per_minute = {}
    for r in money:
        per_minute.setdefault(int(r["minute"]), []).append(r)
    last = max(per_minute) if per_minute else -1
    out = {}
    for e in events:
        if not e["event"].startswith("done:"):
            continue
        store = int(e["event"].split(":")[1])
        after = int(float(e["time"]) // 60)
        incomes = [int(rows[0]["income"]) for m, rows in per_minute.items()
                   if after < m < last and len(rows) == 1 and int(rows[0]["store"]) == store]
        if incomes:
            out[store] = sum(incomes) / len(incomes)
    return out


def first_time(events, name):
    for e in events:
        if e["event"] == name:
            return float(e["time"])
    return None


def first_earned_tile(events):
    """The first tile paid after the first sale: the first bought with coins the store earned."""
    sale = first_time(events, "first-sale")
    if sale is None:
        return None
    for e in events:
        if e["event"].startswith("unlock:") and float(e["time"]) >= sale:
            return float(e["time"])
    return None


def purchases(events, money):
    """Tiles, hires and stores bought, each with its price and the minutes of the store's income it
    cost (price over the income per minute just before; None when nothing was earned there yet). A
    store bought counts under the store whose income paid for it."""
    out = []
    for e in events:
        price = price_of(e)
        if price is None or not e["event"].startswith(("unlock:", "hire:", "store:")):
            continue
        store = int(e["store"])
        if e["event"].startswith("store:"):
            # Seen once the new store is open: paid from the income of the store the run came from.
            bought = int(e["event"].split(":")[1])
            before = [r for r in money if float(r["minute"]) * 60 <= float(e["time"]) and int(r["store"]) not in (0, bought)]
            if before:
                store = int(max(before, key=lambda r: int(r["minute"]))["store"])
        income = income_per_minute_before(money, store, e["time"])
        out.append({"store": store, "event": e["event"], "time": float(e["time"]), "price": price,
                    "income": income, "income_minutes": price / income if income else None})
    return out


LONG_WAIT = 6 * 60  # seconds: a stretch with nothing to buy longer than this is too long


def run_summary(events, money, buyable):
    """What one run adds up to: counts of ads and spins, the waits, the times to each milestone
    (seconds, None when not reached) and each finished store's income."""
    stretches = waits(buyable) if buyable is not None else None
    summary = {
        "rewarded": sum(1 for e in events if e["event"].startswith("ad:")),
        "interstitials": sum(1 for e in events if e["event"] == "interstitial"),
        "spins": sum(1 for e in events if e["event"] == "spin"),
        "wait_total": sum(b - a for a, b in stretches) if stretches is not None else None,
        "wait_longest": max((b - a for a, b in stretches), default=0.0) if stretches is not None else None,
        "long_waits": sum(1 for a, b in stretches if b - a > LONG_WAIT) if stretches is not None else None,
        "first-sale": first_time(events, "first-sale"),
        "first-earned-tile": first_earned_tile(events),
        "income": finished_income(events, money),
    }
    for name in ("store:2", "store:3", "done:1", "done:2", "done:3", "all"):
        summary[name] = first_time(events, name)
    return summary


def read_run(run_dir):
    """events, money and buyable rows of a run folder (buyable None when the folder has none)."""
    events = read_csv(os.path.join(run_dir, "events.csv"))
    money = read_csv(os.path.join(run_dir, "money.csv"))
    path = os.path.join(run_dir, "buyable.csv")
    buyable = read_csv(path) if os.path.exists(path) else None
    return events, money, buyable


# The headline table: (label, how to read it from a run summary, unit). Minutes for times.
HEADLINE = [
    ("first sale (min)", lambda s: s["first-sale"], "min"),
    ("first earned tile (min)", lambda s: s["first-earned-tile"], "min"),
    ("cafe bought (min)", lambda s: s["store:2"], "min"),
    ("pizzeria bought (min)", lambda s: s["store:3"], "min"),
    ("grocer done (min)", lambda s: s["done:1"], "min"),
    ("cafe done (min)", lambda s: s["done:2"], "min"),
    ("pizzeria done (min)", lambda s: s["done:3"], "min"),
    ("everything done (min)", lambda s: s["all"], "min"),
    ("longest wait with nothing to buy (min)", lambda s: s["wait_longest"], "min"),
    ("stretches over 6 min with nothing to buy", lambda s: s["long_waits"], "n"),
    ("minutes with nothing to buy", lambda s: s["wait_total"], "min"),
    ("grocer finished (coins/min)", lambda s: s["income"].get(1), "n"),
    ("cafe finished (coins/min)", lambda s: s["income"].get(2), "n"),
    ("pizzeria finished (coins/min)", lambda s: s["income"].get(3), "n"),
    ("rewarded ads watched", lambda s: s["rewarded"], "n"),
    ("interstitials shown", lambda s: s["interstitials"], "n"),
    ("spins", lambda s: s["spins"], "n"),
]


def spread(values, runs, unit):
    """(median, min, max, reached) over the runs that have a value, in the unit's numbers."""
    v = sorted(x / 60.0 if unit == "min" else float(x) for x in values if x is not None)
    if not v:
        return None
    return statistics.median(v), v[0], v[-1], len(v)


def spread_text(s, runs, digits=1):
    if s is None:
        return "-"
    median, low, high, reached = s
    # A median between two whole counts keeps its half.
    shown = 1 if not digits and median != int(median) and median * 2 == int(median * 2) else digits
    text = "%.*f (%.*f-%.*f)" % (shown, median, digits, low, digits, high)
    return text if reached == runs else text + " [%d/%d runs]" % (reached, runs)


def markdown_table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    return "\n".join(lines) + "\n"


# ---- pictures and pages -------------------------------------------------------------------------

# Marks on their own strip above the money plot: (label, marker, colour, which events).
MARKS = [("capacity or speed upgrade", "^", "tab:purple", lambda n: n.startswith(("capacity:", "speed:"))),
         ("rewarded ad watched", "o", "tab:orange", lambda n: n.startswith("ad:")),
         ("interstitial shown", "s", "tab:brown", lambda n: n in ("interstitial", "app-open")),
         ("spin claimed", "*", "tab:olive", lambda n: n == "spin"),
         ("outfit or hat bought", "D", "tab:pink", lambda n: n.startswith(("outfit:", "hat:")))]


def money_plot(events, money, stretches):
    plt = pyplot()
    fig, (strip, ax) = plt.subplots(2, 1, figsize=(11, 5.2), sharex=True,
                                    gridspec_kw={"height_ratios": [1.1, 3.5], "hspace": 0.05})
    for row, (label, marker, colour, match) in enumerate(MARKS):
        ts = [float(e["time"]) / 60.0 for e in events if match(e["event"])]
        strip.scatter(ts, [row] * len(ts), marker=marker, color=colour, s=22, label=label, zorder=3)
    strip.set_yticks(range(len(MARKS)))
    strip.set_yticklabels([m[0] for m in MARKS], fontsize=7)
    strip.set_ylim(len(MARKS) - 0.5, -0.5)
    strip.set_title("Money over time (lines: unlocks, red: a store bought; shaded: nothing affordable to buy)")
    xs = [int(r["minute"]) + 1 for r in money]
    ax.plot(xs, [int(r["money"]) for r in money], color="tab:green", label="money at the end of the minute")
    for a, b in stretches or []:
        ax.axvspan(a / 60.0, b / 60.0, color="tab:red", alpha=0.12, linewidth=0)
    if stretches:
        ax.axvspan(0, 0, color="tab:red", alpha=0.12, label="nothing affordable to buy")
    ax.set_ylim(bottom=0)
    for e in events:
        t = float(e["time"]) / 60.0
        name = e["event"]
        if name.startswith("unlock:") or name.startswith("store:") or name == "first-sale":
            colour = "tab:red" if name.startswith("store:") else "tab:gray"
            ax.axvline(t, color=colour, linewidth=0.8, alpha=0.6)
            ax.annotate(name, (t, ax.get_ylim()[1]), rotation=90, fontsize=7, va="top", ha="right")
    ax.set_xlabel("simulated minutes")
    ax.set_ylabel("coins")
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8, borderaxespad=0)
    return picture(fig)


def run_report(run_dir):
    plt = pyplot()
    events, money, buyable = read_run(run_dir)
    activity = read_csv(os.path.join(run_dir, "activity.csv"))
    stretches = waits(buyable) if buyable is not None else None
    summary = run_summary(events, money, buyable)
    parts = []

    rows = []
    for label, value, unit in HEADLINE:
        v = value(summary)
        rows.append((label, "-" if v is None else ("%.1f" % (v / 60.0) if unit == "min" else "%g" % round(v, 1))))
    parts.append("<h2>Totals</h2>" + table(["measure", "value"], rows))

    parts.append("<h2>Money over time</h2>" + money_plot(events, money, stretches))

    # Income per minute per store.
    fig, ax = plt.subplots(figsize=(11, 3.5))
    for store in sorted({int(r["store"]) for r in money}):
        rows = [r for r in money if int(r["store"]) == store]
        ax.plot([int(r["minute"]) + 1 for r in rows], [int(r["income"]) for r in rows], marker=".",
                linewidth=1, label=STORE_NAMES.get(store, str(store)))
    ax.set_xlabel("simulated minutes")
    ax.set_ylabel("coins collected in the minute")
    ax.set_title("Income per minute, by store")
    ax.legend(loc="upper left", bbox_to_anchor=(1.01, 1.0), fontsize=8, borderaxespad=0)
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

    bought = purchases(events, money)
    if bought:
        parts.append("<h2>Purchases</h2><p>Minutes of income: the price over the store's mean income per "
                     "minute in the three minutes before (rewards included; '-' when nothing was earned "
                     "there yet).</p>" + table(
                         ["store", "purchase", "price", "minute", "income/min before", "minutes of income"],
                         [(STORE_NAMES.get(b["store"], b["store"]), b["event"], b["price"], minutes(b["time"]),
                           "-" if b["income"] is None else "%.0f" % b["income"],
                           "-" if b["income_minutes"] is None else "%.1f" % b["income_minutes"]) for b in bought]))

    rows = []
    previous = 0.0
    for e in events:
        t = float(e["time"])
        rows.append((e["event"], e["store"], minutes(t), minutes(t - previous), e["money"]))
        previous = t
    parts.append("<h2>Events</h2>" + table(["event", "store", "minute", "minutes since the last", "money"], rows))
    write_in_place(os.path.join(run_dir, "report.html"),
                   page("Balance report: " + os.path.basename(os.path.abspath(run_dir)), "".join(parts)))


def steps_of(run_dirs):
    """step -> [seconds of its first time in each run], step -> how often in all runs, wall times."""
    times, counts, walls = {}, {}, []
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
    return times, counts, walls


def tile_rows(runs):
    """(store, purchase) -> price, [minute bought], [minutes of income] over the runs' purchases."""
    tiles = {}
    for bought in runs:
        for b in bought:
            t = tiles.setdefault((b["store"], b["event"]), {"price": [], "time": [], "cost": []})
            t["price"].append(b["price"])
            t["time"].append(b["time"])
            t["cost"].append(b["income_minutes"])
    return tiles


def balance_report(out_dir, groups):
    """groups: [(label, [run dirs])], e.g. the runs with ads and those without, side by side."""
    plt = pyplot()
    os.makedirs(out_dir, exist_ok=True)
    labels = [label for label, _ in groups]
    summaries, bought, counted = {}, {}, {}
    for label, run_dirs in groups:
        summaries[label], bought[label] = [], []
        for d in run_dirs:
            if not os.path.exists(os.path.join(d, "events.csv")):
                continue
            events, money, buyable = read_run(d)
            summaries[label].append(run_summary(events, money, buyable))
            bought[label].append(purchases(events, money))
        counted[label] = len(run_dirs)

    # The headline: median (range) over the seeds, one column a mode.
    head_rows, summary_csv = [], []
    for name, value, unit in HEADLINE:
        row = [name]
        for label in labels:
            s = spread([value(x) for x in summaries[label]], counted[label], unit)
            row.append(spread_text(s, counted[label], 1 if unit == "min" else 0))
            summary_csv.append([label, name] + (["%d" % s[3], "%.2f" % s[0], "%.2f" % s[1], "%.2f" % s[2]] if s else ["0", "", "", ""]))
        head_rows.append(row)
    header = ["over %s seeds: median (min-max)" % "/".join(str(counted[l]) for l in labels)] + labels
    headline = markdown_table(header, head_rows)
    sys.stdout.write(headline)
    with open(os.path.join(out_dir, "summary.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["mode", "measure", "runs", "median", "min", "max"])
        w.writerows(summary_csv)
    write_in_place(os.path.join(out_dir, "headline.md"), headline)

    # Each tile, hire and store: its price, when it was bought and what it cost in income.
    tiles = {label: tile_rows(bought[label]) for label in labels}
    keys = sorted({k for label in labels for k in tiles[label]},
                  key=lambda k: min(statistics.median(tiles[l][k]["time"]) for l in labels if k in tiles[l]))
    tile_csv, tile_html = [], []
    for key in keys:
        row = [STORE_NAMES.get(key[0], key[0]), key[1]]
        prices = sorted({p for l in labels if key in tiles[l] for p in tiles[l][key]["price"]})
        row.append("/".join(str(p) for p in prices))
        for label in labels:
            t = tiles[label].get(key)
            when = spread(t["time"], counted[label], "min") if t else None
            cost = spread(t["cost"], counted[label], "n") if t else None
            row += [spread_text(when, counted[label]), spread_text(cost, counted[label])]
            tile_csv.append([label, key[0], key[1], row[2]] +
                            (["%d" % when[3], "%.2f" % when[0], "%.2f" % when[1], "%.2f" % when[2]] if when else ["0", "", "", ""]) +
                            (["%.2f" % cost[0], "%.2f" % cost[1], "%.2f" % cost[2]] if cost else ["", "", ""]))
        tile_html.append(row)
    with open(os.path.join(out_dir, "tiles.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["mode", "store", "purchase", "price", "runs", "minute_median", "minute_min", "minute_max",
                    "income_minutes_median", "income_minutes_min", "income_minutes_max"])
        w.writerows(tile_csv)

    # Each step's time, per mode.
    step_csv, step_parts = [], []
    for label, run_dirs in groups:
        times, counts, walls = steps_of(run_dirs)
        runs = len(run_dirs)
        # Steps in the order the runs meet them; what repeats last.
        steps = sorted(times, key=lambda s: (repeating(s), statistics.median(times[s])))
        rows = []
        for s in steps:
            v = sorted(times[s])
            q = statistics.quantiles(v, n=4) if len(v) >= 2 else [v[0], v[0], v[0]]
            rows.append((s, "%d/%d" % (len(v), runs), counts[s], minutes(statistics.median(v)), minutes(v[0]),
                         minutes(v[-1]), minutes(q[2] - q[0])))
        step_csv += [(label,) + r for r in rows]
        part = "<h2>Steps: %s</h2>" % html.escape(label) + table(["step", "runs", "times", "median", "min", "max", "IQR"], rows)
        if walls:
            part += ("<p>Wall time per run: median %.1f s, min %.1f s, max %.1f s.</p>"
                     % (statistics.median(walls), min(walls), max(walls)))
        plotted = [s for s in steps if not repeating(s)]
        if plotted:
            fig, ax = plt.subplots(figsize=(11, 0.32 * len(plotted) + 1.2))
            ax.boxplot([[t / 60.0 for t in times[s]] for s in plotted], vert=False, labels=plotted, whis=(0, 100))
            ax.invert_yaxis()
            ax.set_xlabel("simulated minutes from a fresh start")
            ax.set_title("%s: time to each step over %d seeds (box: quartiles, whiskers: min and max)" % (label, runs))
            ax.tick_params(axis="y", labelsize=8)
            part += picture(fig)
        links = "".join('<li><a href="%s">%s</a></li>' % (html.escape(os.path.relpath(os.path.join(d, "report.html"), out_dir)),
                                                           html.escape(os.path.relpath(d, out_dir))) for d in run_dirs
                        if os.path.exists(os.path.join(d, "report.html")))
        if links:
            part += "<h3>Runs</h3><ul>%s</ul>" % links
        step_parts.append(part)
    with open(os.path.join(out_dir, "steps.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["mode", "step", "runs", "times", "median_min", "min_min", "max_min", "iqr_min"])
        w.writerows(step_csv)

    parts = ["<p>Times are simulated minutes from a fresh start (the 9 s loading screen included); each "
             "cell is the median over the seeds with the range in brackets, and names how many runs got "
             "there when not all did. <i>Nothing to buy</i>: something is left that the bot buys with "
             "coins (a tile, a hire, the shopkeeper's next upgrade, the next store once this one is "
             "finished, at the end the helpers' upgrades and the looks) and the cheapest of it costs more "
             "than the money. The bot buys the moment it can, so most of a run is saving for the next "
             "purchase: the length of each stretch is what counts (the longest, and how many pass 6 "
             "minutes), the total mostly follows the run's length. A store's <i>finished</i> income is its mean income per minute after every "
             "tile is paid and every helper hired, over the whole minutes spent there (rewards "
             "included).</p>"]
    parts.append("<h2>Headline</h2>" + table(header, head_rows))
    tile_header = ["store", "purchase", "price"]
    for label in labels:
        tile_header += ["%s: minute bought" % label, "%s: minutes of income" % label]
    parts.append("<h2>Tiles, hires and stores</h2><p>Minutes of income: the price over the store's mean "
                 "income per minute in the three minutes before it was bought ('-': nothing earned there "
                 "yet, e.g. paid from the coins carried over).</p>" + table(tile_header, tile_html))
    parts += step_parts
    title = "Balance over %s seeds" % " and ".join("%d %s" % (counted[l], l) for l in labels)
    write_in_place(os.path.join(out_dir, "report.html"), page(title, "".join(parts)))


def balance_groups(args):
    """RUN_DIR... with "--label NAME" before each group; runs before any label are "runs"."""
    groups, label = [], "runs"
    i = 0
    while i < len(args):
        if args[i] == "--label":
            if i + 1 >= len(args):
                return None
            label = args[i + 1]
            groups.append((label, []))
            i += 2
            continue
        if not groups or groups[-1][0] != label:
            groups.append((label, []))
        groups[-1][1].append(args[i])
        i += 1
    groups = [g for g in groups if g[1]]
    return groups or None


def main(argv):
    if len(argv) >= 3 and argv[1] == "--balance":
        groups = balance_groups(argv[3:])
        if not groups:
            print(__doc__, file=sys.stderr)
            return 2
        balance_report(argv[2], groups)
        return 0
    if len(argv) == 2 and not argv[1].startswith("-"):
        run_report(argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
