#!/usr/bin/env python3
"""Measures the levels' difficulty with the bots and prints the tables.

    python3 tools/measure_curve.py [--jaywalk PATH] [--levels 0-1,1-4] [--parts reckless,human,slow,safe]
                                   [--seeds 1-8] [--slow-seeds 1-4] [--reckless-seeds 1,2]
                                   [--ads none] [--jobs 4]

reckless  holding GO from 0, 0.2, ... 4.0 s after play starts: wins out of 21 per level
human     the human-like bot, each level alone, --attempts 10: mean tries per level and country
slow      the same with --reaction 0.5
safe      the careful bot over all levels in one run: result and seconds per level

Every sim is its own process, at most --jobs at a time.
"""

import argparse
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_kit import find_jaywalk  # noqa: E402

LEVELS = [f"{c}-{n}" for c in range(3) for n in range(1, 6)]
WAITS = [round(0.2 * i, 1) for i in range(21)]


def seeds(text):
    a, _, b = text.partition("-")
    return list(range(int(a), int(b or a) + 1))


def sim(exe, *args):
    out = subprocess.run([exe, "sim", "--quiet", *args], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"jaywalk sim {' '.join(args)}: exit {out.returncode}: {out.stderr.strip()}")
    return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{\"level\"")]


def human_table(exe, pool, levels, seed_list, ads, extra):
    jobs = {(lv, s): pool.submit(sim, exe, "--levels", lv, "--bot", "human", "--attempts", "10", "--seed", str(s),
                                 "--ads", ads, *extra) for lv in levels for s in seed_list}
    rows, problems = {}, []
    for lv in levels:
        tries = []
        for s in seed_list:
            r = jobs[(lv, s)].result()[0]
            if r["result"] != "win":
                problems.append(f"{lv} seed {s}: {r['result']} after {r['attempts']} tries")
                tries.append(11)
            else:
                tries.append(r["attempts"])
        rows[lv] = tries
    return rows, problems


def print_human(title, rows):
    print(f"\n{title}")
    print("| Level | Mean | Tries per seed |")
    print("|---|---|---|")
    for lv, tries in rows.items():
        print(f"| {lv} | {sum(tries) / len(tries):.2f} | {', '.join(map(str, tries))} |")
    countries = {}
    for lv, tries in rows.items():
        countries.setdefault(lv.split("-")[0], []).extend(tries)
    print("\n| Country | Mean |\n|---|---|")
    for c, tries in countries.items():
        print(f"| {c} | {sum(tries) / len(tries):.2f} |")


def check_curve(rows):
    """The rising-curve rules; returns what fails."""
    mean = {lv: sum(t) / len(t) for lv, t in rows.items()}
    out = []
    by_c = {}
    for lv, t in rows.items():
        by_c.setdefault(int(lv.split("-")[0]), []).extend(t)
    cm = [sum(by_c[c]) / len(by_c[c]) for c in sorted(by_c)]
    if len(cm) == 3 and not (cm[0] < cm[1] < cm[2]):
        out.append(f"country means do not rise: {[round(x, 2) for x in cm]}")
    for c in by_c:
        lv = [f"{c}-{n}" for n in range(1, 6)]
        if all(x in mean for x in lv):
            hi, lo = mean[lv[3]] + mean[lv[4]], mean[lv[0]] + mean[lv[1]]
            if not hi > lo:
                out.append(f"country {c}: levels 4-5 ({hi / 2:.2f}) not above 1-2 ({lo / 2:.2f})")
    out += [f"{lv}: mean {m:.2f} above 4" for lv, m in mean.items() if m > 4]
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--jaywalk", default=None)
    ap.add_argument("--levels", default=",".join(LEVELS))
    ap.add_argument("--parts", default="reckless,human,slow,safe")
    ap.add_argument("--seeds", default="1-8")
    ap.add_argument("--slow-seeds", default="1-4")
    ap.add_argument("--reckless-seeds", default="1", help="comma-separated seeds of the reckless runs")
    ap.add_argument("--ads", default="none")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    exe = find_jaywalk(args.jaywalk)
    if not exe:
        raise SystemExit("no jaywalk binary (build it, or give --jaywalk)")
    levels = [x for x in args.levels.split(",") if x]
    parts = set(args.parts.split(","))
    with ThreadPoolExecutor(max_workers=max(1, min(args.jobs, 4))) as pool:
        if "reckless" in parts:
            rseeds = [x for x in args.reckless_seeds.split(",") if x]
            runs = {(w, rs): pool.submit(sim, exe, "--levels", ",".join(levels), "--bot", "reckless", "--wait", str(w),
                                         "--ads", args.ads, "--seed", rs, "--seconds", "60")
                    for w in WAITS for rs in rseeds}
            wins = {(lv, rs): [] for lv in levels for rs in rseeds}
            for (w, rs), job in runs.items():
                for r in job.result():
                    if r["result"] == "win":
                        wins[(r["level"], rs)].append(w)
            print(f"\nHolding GO from S = 0, 0.2, ... 4.0 s: wins out of 21, seeds {', '.join(rseeds)}")
            print("| Level | " + " | ".join(f"Seed {rs}" for rs in rseeds) + f" | Start times that win (seed {rseeds[0]}) |")
            print("|---|" + "---|" * (len(rseeds) + 1))
            for lv in levels:
                first = sorted(wins[(lv, rseeds[0])])
                print(f"| {lv} | " + " | ".join(str(len(wins[(lv, rs)])) for rs in rseeds) +
                      f" | {', '.join(map(str, first)) or '-'} |")
        if "human" in parts:
            rows, problems = human_table(exe, pool, levels, seeds(args.seeds), args.ads, [])
            print_human(f"Human bot, each level alone, seeds {args.seeds}, --attempts 10 --ads {args.ads}", rows)
            for p in problems + check_curve(rows):
                print("  FAILS:", p)
        if "slow" in parts:
            rows, problems = human_table(exe, pool, levels, seeds(args.slow_seeds), args.ads, ["--reaction", "0.5"])
            print_human(f"Human bot, --reaction 0.5, seeds {args.slow_seeds}", rows)
            for p in problems:
                print("  FAILS:", p)
        if "safe" in parts:
            res = sim(exe, "--levels", ",".join(levels), "--bot")
            print("\nSafe bot, one run over the levels\n| Level | Result | Seconds |\n|---|---|---|")
            for r in res:
                print(f"| {r['level']} | {r['result']} | {r['seconds']:.1f} |")


if __name__ == "__main__":
    main()
