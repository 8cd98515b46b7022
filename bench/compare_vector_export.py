#!/usr/bin/env python3
"""Exports of 10,000 sample markers: this program's SVG and PDF writers side by side
with python3-matplotlib writing the same markers.

Usage: bench/compare_vector_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import os
import sys
import tempfile
import time

import matplotlib

from export_comparison import report, spread_points, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

def markers():
    return spread_points(60.0, 0.078, 40.0, 0.058)


def matplotlib_seconds(fmt, repeats=5):
    xs, ys, cs = markers()
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_subplot(1, 1, 1)
            ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=0.8)
            fig.savefig(os.path.join(folder, "markers." + fmt), format=fmt)
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "10000_markers"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
