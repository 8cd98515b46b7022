#!/usr/bin/env python3
"""Harker matrix of 10,000 samples: this program's render + SVG and render + PDF export
side by side with python3-matplotlib drawing the same 3 x 3 panels (grid, axes, ticks,
tick labels, axis titles, every sample's marker in each panel and the legend).

The Harker panels carry no reference boundaries, so none is drawn on either side.

Usage: bench/compare_matrix_xy_export.py [path/to/varonite_bench]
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
from matplotlib.lines import Line2D  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 864.0, 662.4
# The shared plot area and the gaps between the panels of the default style.
AREA = (100.68, 39.744, 829.44, 596.16)
GAP_X, GAP_Y = 98.68, 38.94912
GROUPS = ["Lavas", "Dykes", "Tuffs", "Plutons"]
# Oxide: (base, step, prime), as bench/matrix_xy_bench.cpp spreads them.
SPREADS = {
    "SiO2": (45.0, 0.003, 10007), "TiO2": (0.1, 0.0002, 9973), "Al2O3": (12.0, 0.0007, 9967),
    "FeO": (0.5, 0.0009, 9949), "Fe2O3": (0.2, 0.0004, 9941), "MnO": (0.01, 0.00002, 9931),
    "MgO": (0.1, 0.0008, 10009), "CaO": (0.3, 0.0009, 9929), "Na2O": (2.0, 0.0003, 9923),
    "K2O": (1.0, 0.0005, 9907), "P2O5": (0.01, 0.00005, 9901),
}
PANELS = ["Al2O3", "TiO2", "FeO(t)", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"]


def column(name, count):
    base, step, prime = SPREADS[name]
    return [base + (i * 7919 % prime) * step for i in range(count)]


def samples(count=10000):
    values = {name: column(name, count) for name in SPREADS}
    values["FeO(t)"] = [f + 0.8998 * f3 for f, f3 in zip(values["FeO"], values["Fe2O3"])]
    colours = [COLOURS[i % 4] for i in range(count)]
    return values, colours


def automatic_range(values):
    low, high = min(values), max(values)
    margin = (high - low) * 0.05 if high > low else max(abs(low) * 0.05, 0.5)
    return low - margin, high + margin


def ticks(low, high, count=5):
    step = (high - low) / count
    return [low + i * step for i in range(count + 1)]


def panel_boxes():
    left, top, right, bottom = AREA
    width = (right - left - 2 * GAP_X) / 3
    height = (bottom - top - 2 * GAP_Y) / 3
    for index in range(9):
        row, col = divmod(index, 3)
        x0 = left + col * (width + GAP_X)
        y0 = top + row * (height + GAP_Y)
        # matplotlib places axes in figure fractions from the bottom left.
        yield row, [x0 / WIDTH, 1 - (y0 + height) / HEIGHT, width / WIDTH, height / HEIGHT]


def matplotlib_seconds(fmt, repeats=5):
    values, colours = samples()
    xs = values["SiO2"]
    x_range = automatic_range(xs)
    x_ticks = ticks(*x_range)
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            for (row, box), name in zip(panel_boxes(), PANELS):
                ys = values[name]
                y_range = automatic_range(ys)
                y_ticks = ticks(*y_range)
                ax = fig.add_axes(box)
                ax.set_xlim(*x_range)
                ax.set_ylim(*y_range)
                ax.set_xticks(x_ticks)
                ax.set_yticks(y_ticks)
                ax.set_xticklabels([f"{t:.10g}" for t in x_ticks], fontsize=9)
                ax.set_yticklabels([f"{t:.10g}" for t in y_ticks], fontsize=9)
                ax.grid(True, color="#dde2e8", linewidth=1.0)
                ax.set_axisbelow(True)
                ax.spines["top"].set_visible(False)
                ax.spines["right"].set_visible(False)
                ax.scatter(xs, ys, s=32, c=colours, edgecolors="#111827", linewidths=1.0)
                ax.set_ylabel(name, fontsize=12)
                if row == 2:
                    ax.set_xlabel("SiO2", fontsize=12)
            handles = [Line2D([], [], marker="o", linestyle="", markerfacecolor=c, markeredgecolor="#111827")
                       for c in COLOURS]
            fig.legend(handles, GROUPS, loc="upper right", fontsize=9)
            fig.savefig(os.path.join(folder, "matrix." + fmt), format=fmt)
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "BM_MatrixExport_(svg|pdf)"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
