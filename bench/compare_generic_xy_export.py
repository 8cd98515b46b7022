#!/usr/bin/env python3
"""Generic XY diagrams of 10,000 samples (SiO2 against MgO): this program's render +
SVG and render + PDF export side by side with python3-matplotlib drawing the same
scatter, frame, grid and legend.

Usage: bench/compare_generic_xy_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import os
import sys
import tempfile
import time

import matplotlib

from export_comparison import COLOURS, report, spread_points, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
GROUPS = ["Lavas", "Dykes", "Tuffs", "Plutons"]


def matplotlib_seconds(fmt, repeats=5):
    xs, ys, cs = spread_points(40.0, 0.0035, 0.5, 0.0012)
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig, ax = plt.subplots(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
            ax.set_xlabel("SiO2")
            ax.set_ylabel("MgO")
            ax.grid(True, color="#dde2e8")
            for colour, group in zip(COLOURS, GROUPS):
                ax.scatter([], [], s=32, c=colour, edgecolors="#111827", label=group)
            ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0))
            fig.savefig(os.path.join(folder, "generic_xy." + fmt), format=fmt, bbox_inches="tight")
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "generic_xy_(svg|pdf)_10000"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
