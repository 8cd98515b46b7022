#!/usr/bin/env python3
"""REE diagrams of 10,000 samples: this program's render + SVG and render + PDF export
side by side with python3-matplotlib drawing the same log axis, element slots, sample
lines and markers.

Usage: bench/compare_multielement_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import os
import sys
import tempfile
import time

import matplotlib

from export_comparison import COLOURS, report, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REE = ["La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"]
C1 = [0.237, 0.613, 0.0928, 0.457, 0.148, 0.0563, 0.199, 0.0361, 0.246, 0.0546, 0.16, 0.0247, 0.161, 0.0246]


def patterns(count=10000):
    """The same normalised values as bench/multielement_bench.cpp."""
    lines, xs, ys, cs = [], [], [], []
    for i in range(count):
        scale = 10.0 ** ((i * 7919 % 10007) * 0.0002)
        points = []
        for e, element in enumerate(REE):
            if i % 50 == 0 and element == "Eu":
                continue
            points.append((e, scale * (120.0 - 7.5 * e) / C1[e]))
        lines.append(points)
        xs.extend(p[0] for p in points)
        ys.extend(p[1] for p in points)
        cs.extend([COLOURS[i % 4]] * len(points))
    return lines, xs, ys, cs


def matplotlib_seconds(fmt, repeats=3, count=10000, sizes=None):
    """Best time of the whole plot and save; the file's size goes to `sizes[fmt]`."""
    lines, xs, ys, cs = patterns(count)
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_axes([0.09, 0.14, 0.87, 0.80])
            ax.set_yscale("log")
            ax.set_xlim(-0.5, 13.5)
            ax.set_ylim(1, 10000)
            ax.grid(True, axis="y", which="major", color="#dde2e8", linewidth=1.0)
            ax.set_xticks(range(len(REE)))
            ax.set_xticklabels(REE, fontsize=9)
            ax.add_collection(LineCollection(lines, colors=[COLOURS[i % 4] for i in range(len(lines))], linewidths=1.5))
            ax.scatter(xs, ys, s=16, c=cs, edgecolors="#111827", linewidths=1.0)
            ax.set_ylabel("Sample / C1 chondrite", fontsize=12)
            path = os.path.join(folder, "ree." + fmt)
            fig.savefig(path, format=fmt)
            plt.close(fig)
            if sizes is not None:
                sizes[fmt] = os.path.getsize(path)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "ree_(svg|pdf)_export/10000$"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
