#!/usr/bin/env python3
"""The balance report's numbers from small hand-written run folders: the waits with nothing to
buy, the totals, what each tile cost in income, the finished stores' income and the side-by-side
summary of several seeds."""
import csv
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import report  # noqa: E402


def rows(text):
    return list(csv.DictReader(io.StringIO(text)))


# A grocer run: the first tile from the starting coins, a sale, tiles and an upgrade paid,
# rewarded ads, interstitials, a spin, the grocer done at 400 s, the cafe bought (the event comes
# once the cafe is open, at 620 s).
EVENTS = """time,store,event,money,price
12.00,1,unlock:1,0,100
30.00,1,first-sale,10,
40.00,1,app-open,10,
100.00,1,ad:capacity,10,
100.50,1,capacity:1,10,0
150.00,1,unlock:2,5,250
160.00,1,interstitial,5,
200.00,1,interstitial,0,
210.00,1,spin,40,
230.00,1,ad:briefcase,300,
400.00,1,done:1,20,
620.00,2,store:2,0,1000
640.00,2,unlock:21,0,50
"""
MONEY = """minute,store,money,income,spent
0,1,10,110,100
1,1,50,60,20
2,1,100,90,40
3,1,20,150,230
4,1,50,30,0
5,1,100,50,0
6,1,300,200,0
7,1,700,400,0
8,1,900,200,0
9,1,1100,200,0
10,1,1300,200,0
10,0,1300,0,0
10,2,300,0,1000
11,2,100,50,0
"""
# Nothing affordable from 12 to 100 s and 160 to 300 s (an unlock appearing at 200 s changes the
# price, not the stretch), 420 to 600 s saving for the cafe (3 minutes), nothing left to buy at
# the very end.
BUYABLE = """time,store,money,cheapest
9.20,1,100,100
12.00,1,0,150
100.00,1,150,150
150.00,1,5,300
160.00,1,5,200
200.00,1,5,120
300.00,1,120,120
420.00,1,0,1000
600.00,1,1000,1000
650.00,2,0,
700.00,2,0,
"""


class Waits(unittest.TestCase):
    def test_stretches_merge_until_the_money_covers_the_cheapest_and_nothing_left_is_no_wait(self):
        self.assertEqual(report.waits(rows(BUYABLE)),
                         [(12.0, 100.0), (150.0, 300.0), (420.0, 600.0)])

    def test_the_last_row_is_the_end_of_the_run(self):
        self.assertEqual(report.waits(rows("time,store,money,cheapest\n10,1,0,50\n70,1,0,50\n")), [(10.0, 70.0)])
        self.assertEqual(report.waits(rows("time,store,money,cheapest\n10,1,0,50\n")), [])

    def test_a_store_change_while_waiting_keeps_the_stretch(self):
        text = "time,store,money,cheapest\n0,1,0,50\n60,0,0,50\n70,2,0,80\n100,2,80,80\n"
        self.assertEqual(report.waits(rows(text)), [(0.0, 100.0)])


class RunSummary(unittest.TestCase):
    def setUp(self):
        self.s = report.run_summary(rows(EVENTS), rows(MONEY), rows(BUYABLE))

    def test_counts_rewarded_ads_interstitials_and_spins(self):
        # The app-open ad is not an interstitial; the free upgrade is not an ad of its own.
        self.assertEqual((self.s["rewarded"], self.s["interstitials"], self.s["spins"]), (2, 2, 1))

    def test_the_waits_total_longest_and_those_over_six_minutes(self):
        self.assertAlmostEqual(self.s["wait_total"], 88 + 150 + 180)
        self.assertAlmostEqual(self.s["wait_longest"], 180)
        self.assertEqual(self.s["long_waits"], 0)
        for end, over in ((360, 0), (361, 1)):  # six minutes is not over six minutes
            stretch = rows("time,store,money,cheapest\n0,1,0,50\n%d,1,50,50\n" % end)
            self.assertEqual(report.run_summary(rows(EVENTS), rows(MONEY), stretch)["long_waits"], over, end)

    def test_milestones_and_the_first_tile_paid_after_the_first_sale(self):
        self.assertEqual(self.s["first-sale"], 30.0)
        self.assertEqual(self.s["first-earned-tile"], 150.0, "unlock:1 came from the starting coins")
        self.assertEqual((self.s["store:2"], self.s["done:1"], self.s["store:3"], self.s["all"]), (620.0, 400.0, None, None))

    def test_a_finished_store_earns_its_whole_minutes_alone_after_done(self):
        # done:1 at 400 s is in minute 6: minutes 7, 8 and 9 count; 10 is shared with the loading
        # screen and the cafe, and the cafe's only minute after that is the run's last.
        self.assertEqual(self.s["income"], {1: (400 + 200 + 200) / 3})

    def test_a_folder_without_buyable_rows_has_no_waits(self):
        s = report.run_summary(rows(EVENTS), rows(MONEY), None)
        self.assertIsNone(s["wait_total"])
        self.assertEqual(s["rewarded"], 2)


class Purchases(unittest.TestCase):
    def test_each_purchase_costs_its_price_over_the_stores_income_just_before(self):
        bought = {b["event"]: b for b in report.purchases(rows(EVENTS), rows(MONEY))}
        self.assertEqual(sorted(bought), ["store:2", "unlock:1", "unlock:2", "unlock:21"], "upgrades are not tiles")
        self.assertIsNone(bought["unlock:1"]["income_minutes"], "nothing earned before minute 0")
        # unlock:2 at 150 s (minute 2): minutes 0 and 1 averaged (110 + 60) / 2 = 85 a minute.
        self.assertAlmostEqual(bought["unlock:2"]["income"], 85)
        self.assertAlmostEqual(bought["unlock:2"]["income_minutes"], 250 / 85)
        # The cafe, seen bought in minute 10 from inside it, was paid by the grocer: its minutes 7 to 9.
        self.assertEqual(bought["store:2"]["store"], 1)
        self.assertAlmostEqual(bought["store:2"]["income_minutes"], 1000 / ((400 + 200 + 200) / 3))
        # The cafe's first tile, bought in its first minute: nothing earned there yet.
        self.assertIsNone(bought["unlock:21"]["income_minutes"])


class Spread(unittest.TestCase):
    def test_median_and_range_in_minutes_and_how_many_runs_got_there(self):
        s = report.spread([60, 180, None, 120], 4, "min")
        self.assertEqual(s, (2.0, 1.0, 3.0, 3))
        self.assertEqual(report.spread_text(s, 4), "2.0 (1.0-3.0) [3/4 runs]")
        self.assertEqual(report.spread_text(report.spread([3, 1], 2, "n"), 2, 0), "2 (1-3)")
        self.assertEqual(report.spread_text(report.spread([3, 1, 2, 4], 4, "n"), 4, 0), "2.5 (1-4)")
        self.assertEqual(report.spread_text(report.spread([None], 1, "n"), 1), "-")

    def test_labels_group_the_run_folders(self):
        self.assertEqual(report.balance_groups(["--label", "with ads", "a", "b", "--label", "no ads", "c"]),
                         [("with ads", ["a", "b"]), ("no ads", ["c"])])
        self.assertEqual(report.balance_groups(["a"]), [("runs", ["a"])])
        self.assertIsNone(report.balance_groups(["--label"]))
        self.assertIsNone(report.balance_groups([]))


def can_plot():
    try:
        report.pyplot()
        return True
    except ImportError:
        return False


class Balance(unittest.TestCase):
    @unittest.skipUnless(can_plot(), "python3-matplotlib is not installed for this python")
    def test_two_modes_side_by_side_on_standard_output_and_in_the_csv_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            def run(name, events, buyable):
                d = os.path.join(tmp, name)
                os.makedirs(d)
                for file, text in (("events.csv", events), ("money.csv", MONEY), ("buyable.csv", buyable),
                                   ("activity.csv", "store,activity,seconds\n")):
                    with open(os.path.join(d, file), "w") as f:
                        f.write(text)
                return d
            # Without ads: no rewarded ad, and the second seed never buys the cafe.
            plain = "\n".join(l for l in EVENTS.splitlines() if ",ad:" not in l) + "\n"
            groups = [("with ads", [run("a1", EVENTS, BUYABLE), run("a2", EVENTS, BUYABLE)]),
                      ("no ads", [run("n1", plain, BUYABLE),
                                  run("n2", plain.replace("620.00,2,store:2,0,1000\n", ""), BUYABLE)])]
            out = io.StringIO()
            with redirect_stdout(out):
                report.balance_report(os.path.join(tmp, "out"), groups)
            text = out.getvalue()
            self.assertIn("| rewarded ads watched | 2 (2-2) | 0 (0-0) |", text)
            self.assertIn("| cafe bought (min) | 10.3 (10.3-10.3) | 10.3 (10.3-10.3) [1/2 runs] |", text)
            self.assertIn("| longest wait with nothing to buy (min) | 3.0 (3.0-3.0) | 3.0 (3.0-3.0) |", text)
            with open(os.path.join(tmp, "out", "summary.csv")) as f:
                summary = {(r["mode"], r["measure"]): r for r in csv.DictReader(f)}
            self.assertEqual(summary[("no ads", "cafe bought (min)")]["runs"], "1")
            self.assertEqual(summary[("with ads", "grocer finished (coins/min)")]["median"], "266.67")
            with open(os.path.join(tmp, "out", "tiles.csv")) as f:
                tiles = {(r["mode"], r["purchase"]): r for r in csv.DictReader(f)}
            self.assertEqual(tiles[("no ads", "unlock:2")]["price"], "250")
            self.assertEqual(tiles[("no ads", "unlock:2")]["minute_median"], "2.50")
            self.assertEqual(tiles[("no ads", "unlock:2")]["income_minutes_median"], "2.94")
            with open(os.path.join(tmp, "out", "report.html")) as f:
                page = f.read()
            self.assertIn("no ads: minute bought", page)


if __name__ == "__main__":
    unittest.main()
