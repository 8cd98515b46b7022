#!/usr/bin/env python3
"""TAS diagrams of 10,000 samples: this program's render + SVG and render + PDF export
side by side with python3-matplotlib drawing the same points and the same field
boundary lines.

Usage: bench/compare_tas_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import os
import re
import sys
import tempfile
import time

import matplotlib

from export_comparison import report, spread_points, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def field_lines():
    """The boundary segments of the template, read from its data table."""
    with open(os.path.join(HERE, "..", "diagrams", "tas_geometry.cpp"), encoding="utf-8") as f:
        source = f.read()
    points = {m[0]: (float(m[1]), float(m[2]))
              for m in re.findall(r'\{"([a-z0-9_]+)", ([0-9.]+), ([0-9.]+)\}', source)}
    segments = re.findall(r'\{"[a-z0-9_]+", "([a-z0-9_]+)", "([a-z0-9_]+)"\}', source)
    return [(points[a], points[b]) for a, b in segments]


def samples(count=10000):
    return spread_points(37.0, 0.0042, 0.5, 0.0014, count)


def matplotlib_seconds(fmt, repeats=5, count=10000, sizes=None):
    """Best time of the whole plot and save; the file's size goes to `sizes[fmt]`."""
    xs, ys, cs = samples(count)
    lines = field_lines()
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_subplot(1, 1, 1)
            ax.set_xlim(35, 80)
            ax.set_ylim(0, 16)
            ax.grid(True, color="#dde2e8")
            for (x0, y0), (x1, y1) in lines:
                ax.plot([x0, x1], [y0, y1], color="#111827", linewidth=1.6)
            ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
            ax.set_xlabel("SiO$_2$ wt%")
            ax.set_ylabel("Na$_2$O + K$_2$O wt%")
            path = os.path.join(folder, "tas." + fmt)
            fig.savefig(path, format=fmt)
            plt.close(fig)
            if sizes is not None:
                sizes[fmt] = os.path.getsize(path)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "tas_(svg|pdf)_export/10000$"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
