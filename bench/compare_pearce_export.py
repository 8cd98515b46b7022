#!/usr/bin/env python3
"""Pearce Th/Yb vs Nb/Yb diagrams of 10,000 samples: this program's render + SVG and
render + PDF export side by side with python3-matplotlib drawing the same log-log
frame, MORB-OIB band, reference lines, reference points and samples.

Usage: bench/compare_pearce_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import math
import os
import sys
import tempfile
import time

import matplotlib

from export_comparison import COLOURS, report, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
X_RANGE = (0.1, 100.0)
Y_RANGE = (0.01, 10.0)
LOWER = ((0.3, 0.01), (100.0, 4.5))
ARC = ((0.1, 1.31), (0.825, 10.0))
REFERENCES = (("N-MORB", 0.75, 0.04), ("E-MORB", 4.0, 0.25), ("OIB", 23.14, 1.9))


def line_through(first, second):
    slope = (math.log10(second[1]) - math.log10(first[1])) / (math.log10(second[0]) - math.log10(first[0]))
    return slope, math.log10(first[1]) - slope * math.log10(first[0])


def y_on(line, x):
    return 10.0 ** (line[0] * math.log10(x) + line[1])


def samples(count=10000):
    """The same ratios as bench/pearce_bench.cpp."""
    xs, ys, cs = [], [], []
    for i in range(count):
        xs.append(10.0 ** (-0.9 + (i * 7919 % 10007) * 0.00028))
        ys.append(10.0 ** (-1.9 + (i * 104729 % 10009) * 0.00028))
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def matplotlib_seconds(fmt, repeats=5):
    xs, ys, cs = samples()
    lower = line_through(*LOWER)
    upper = (lower[0], math.log10(0.01) - lower[0] * math.log10(0.108))
    arc = line_through(*ARC)
    grid = [X_RANGE[0] * 10 ** (k / 20) for k in range(61)]
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_axes([0.14, 0.12, 0.82, 0.82])
            ax.set_xscale("log")
            ax.set_yscale("log")
            ax.set_xlim(*X_RANGE)
            ax.set_ylim(*Y_RANGE)
            ax.grid(True, which="major", color="#dde2e8", linewidth=1.0)
            band_x = [x for x in grid if Y_RANGE[0] <= y_on(upper, x) or Y_RANGE[0] <= y_on(lower, x)]
            ax.fill_between(band_x, [min(max(y_on(lower, x), Y_RANGE[0]), Y_RANGE[1]) for x in band_x],
                            [min(max(y_on(upper, x), Y_RANGE[0]), Y_RANGE[1]) for x in band_x],
                            color="#d1d5db", alpha=0.55, linewidth=0)
            for line in (lower, upper, arc):
                ax.plot(grid, [y_on(line, x) for x in grid], color="#374151", linewidth=1.5)
            for name, x, y in REFERENCES:
                ax.scatter([x], [y], s=9, c="#111827")
                ax.text(x * 1.1, y, name, fontsize=10)
            ax.text(0.29, 3.6, "Volcanic arc array", fontsize=10, rotation=60)
            ax.text(2.0, 0.4, "MORB-OIB array", fontsize=10, rotation=38)
            ax.scatter(xs, ys, s=16, c=cs, edgecolors="#111827", linewidths=1.0)
            ax.set_xlabel("Nb/Yb", fontsize=12)
            ax.set_ylabel("Th/Yb", fontsize=12)
            fig.savefig(os.path.join(folder, "pearce." + fmt), format=fmt)
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "pearce_(svg|pdf)_10000"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
