#!/usr/bin/env python3
"""File size and time of the TAS, REE and Piper exports of 10,000 and 100,000 samples,
SVG and PDF, side by side with python3-matplotlib's file of the same plot (the plots of
compare_tas_export.py, compare_multielement_export.py and compare_hydro_export.py).

Usage: bench/compare_export_sizes.py [path/to/varonite_bench] [--before path/to/older/varonite_bench]
With --before, an older build's sizes and times are shown beside this one's.
Targets: the 100,000-sample TAS PDF at most 3 MB and at most twice matplotlib's, every
SVG no larger than matplotlib's.
"""
import argparse
import os
import sys

import compare_hydro_export
import compare_multielement_export
import compare_tas_export
from export_comparison import varonite_runs

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILIES = (
    ("tas", compare_tas_export.matplotlib_seconds),
    ("ree", compare_multielement_export.matplotlib_seconds),
    ("piper", compare_hydro_export.matplotlib_seconds(compare_hydro_export.piper_figure)),
)
COUNTS = (10000, 100000)


def runs(bench):
    result = {}
    for name, _ in FAMILIES:
        for key, value in varonite_runs(bench, f"BM_{name}_(svg|pdf)_export/", min_time="0.01").items():
            result[(name,) + key] = value
    return result


def mb(size):
    return f"{size / 1e6:.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", nargs="?", default=os.path.join(HERE, "..", "build", "bench", "varonite_bench"))
    parser.add_argument("--before")
    args = parser.parse_args()
    ours = runs(args.bench)
    before = runs(args.before) if args.before else {}
    print("| plot | format | before MB | after MB | matplotlib MB | after / matplotlib | before s | after s | matplotlib s |")
    print("|---|---|---|---|---|---|---|---|---|")
    ok = True
    for name, theirs in FAMILIES:
        for count in COUNTS:
            for fmt in ("svg", "pdf"):
                sizes = {}
                their_seconds = theirs(fmt, repeats=1, count=count, sizes=sizes)
                seconds, size = ours[(name, fmt, count)]
                old_seconds, old_size = before.get((name, fmt, count), (float("nan"), float("nan")))
                ratio = size / sizes[fmt]
                if fmt == "svg":
                    ok = ok and ratio <= 1.0
                if name == "tas" and fmt == "pdf" and count == 100000:
                    ok = ok and size <= 3e6 and ratio <= 2.0
                print(f"| {name.upper()} {count // 1000}k | {fmt.upper()} | {mb(old_size)} | {mb(size)} | {mb(sizes[fmt])} "
                      f"| {ratio:.2f} | {old_seconds:.3f} | {seconds:.3f} | {their_seconds:.3f} |", flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
