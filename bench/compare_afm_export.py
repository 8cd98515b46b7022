#!/usr/bin/env python3
"""AFM diagrams of 10,000 samples: this program's render + SVG and render + PDF export
side by side with python3-matplotlib drawing the same triangle, side ticks, dividing
line and points.

Usage: bench/compare_afm_export.py [path/to/varonite_bench]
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

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 864.0, 662.4
A = (0.13 * WIDTH, 0.92 * HEIGHT)
F = (0.5 * WIDTH, 0.08 * HEIGHT)
M = (0.87 * WIDTH, 0.92 * HEIGHT)
LINE = [(62.1, 32.9, 5.0), (53.4, 38.6, 8.0), (44.5, 44.5, 11.0), (36.6, 49.4, 14.0), (30.3, 52.7, 17.0),
        (25.7, 54.3, 20.0), (22.6, 54.4, 23.0), (20.6, 53.4, 26.0), (19.4, 51.6, 29.0), (18.8, 49.2, 32.0),
        (18.3, 46.7, 35.0), (17.9, 44.1, 38.0), (17.2, 41.8, 41.0), (16.5, 39.5, 44.0), (15.5, 37.5, 47.0),
        (14.4, 35.6, 50.0), (13.3, 33.7, 53.0), (12.3, 31.7, 56.0)]


def place(a, f, m):
    total = a + f + m
    a, f, m = a / total, f / total, m / total
    return (a * A[0] + f * F[0] + m * M[0], a * A[1] + f * F[1] + m * M[1])


def samples(count=10000):
    """The same points as bench/afm_bench.cpp."""
    xs, ys, cs = [], [], []
    for i in range(count):
        alkalis = 0.5 + (i * 7919 % 10007) * 0.0008
        feo = 1.0 + (i * 104729 % 10009) * 0.0012
        mgo = 0.5 + (i * 15485863 % 10037) * 0.0009
        x, y = place(alkalis, feo, mgo)
        xs.append(x)
        ys.append(y)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def ticks():
    centroid = ((A[0] + F[0] + M[0]) / 3, (A[1] + F[1] + M[1]) / 3)
    out = []
    for start, end in ((A, F), (F, M), (M, A)):
        dx, dy = end[0] - start[0], end[1] - start[1]
        side = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / side, dx / side
        mid = ((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)
        if (centroid[0] - mid[0]) * nx + (centroid[1] - mid[1]) * ny < 0:
            nx, ny = -nx, -ny
        for k in range(1, 10):
            px, py = start[0] + dx * k / 10, start[1] + dy * k / 10
            out.append(((px, py), (px + nx * 10, py + ny * 10)))
    return out


def matplotlib_seconds(fmt, repeats=5):
    xs, ys, cs = samples()
    tick_lines = ticks()
    line = [place(*p) for p in LINE]
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_axes([0, 0, 1, 1])
            ax.set_xlim(0, WIDTH)
            ax.set_ylim(HEIGHT, 0)
            ax.axis("off")
            ax.plot([A[0], F[0], M[0], A[0]], [A[1], F[1], M[1], A[1]], color="#111827", linewidth=1.6)
            for (x0, y0), (x1, y1) in tick_lines:
                ax.plot([x0, x1], [y0, y1], color="#111827", linewidth=1.2)
            ax.plot([p[0] for p in line], [p[1] for p in line], color="#d81b60", linewidth=2.5)
            ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
            for text, (x, y) in (("A", (A[0] - 15.2, A[1] + 12.9)), ("F", (F[0], F[1] - 15.2)),
                                 ("M", (M[0] + 15.2, M[1] + 12.9))):
                ax.text(x, y, text, ha="center", va="center", fontsize=16, fontweight="bold")
            ax.text(*place(24, 52, 24), "Tholeiitic", ha="center", va="center", fontsize=14)
            ax.text(*place(52, 20, 28), "Calc-Alkaline", ha="center", va="center", fontsize=14)
            fig.savefig(os.path.join(folder, "afm." + fmt), format=fmt)
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "afm_(svg|pdf)_10000"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
