#!/usr/bin/env python3
"""Custom template diagrams of 10,000 samples on the official Wilson template: this
program's render + SVG and render + PDF export side by side with python3-matplotlib
drawing the same fields, lines, overlays, labels, grid and points.

Usage: bench/compare_custom_template_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import json
import os
import sys
import tempfile
import time

import matplotlib

from export_comparison import COLOURS, report, varonite_seconds

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "custom_templates", "official_templates", "wilson_1989_plutonic_rocks_v2.varonite_template")


def samples(count=10000):
    """The same points as bench/custom_template_render_bench.cpp."""
    xs, ys, cs = [], [], []
    for i in range(count):
        xs.append(40.0 + (i * 7919 % 10007) * 0.0034)
        ys.append(0.5 + (i * 104729 % 10009) * 0.0006 + 0.2 + (i * 15485863 % 10037) * 0.0004)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def matplotlib_seconds(fmt, repeats=5):
    with open(TEMPLATE, encoding="utf-8") as handle:
        template = json.load(handle)["template"]
    geometry = template["geometry"]
    overlays = template["metadata"].get("data_coordinate_overlays", [])
    xs, ys, cs = samples()
    x_axis, y_axis = template["x_axis"], template["y_axis"]
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(repeats):
            start = time.perf_counter()
            fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
            ax = fig.add_axes([0.13, 0.14, 0.83, 0.8])
            ax.set_xlim(x_axis["min_value"], x_axis["max_value"])
            ax.set_ylim(y_axis["min_value"], y_axis["max_value"])
            ax.grid(True, color="#d7dce2")
            ax.set_xlabel(x_axis["label"])
            ax.set_ylabel(y_axis["label"])
            for polygon in geometry["polygons"]:
                points = polygon["vertices"]
                ax.fill([p[0] for p in points], [p[1] for p in points], facecolor="none",
                        edgecolor=polygon.get("border_color", "#000000"), linewidth=polygon.get("border_width", 1.0))
            for line in geometry["lines"]:
                points = line["points"]
                ax.plot([p[0] for p in points], [p[1] for p in points], color=line.get("line_color", "#1f2937"),
                        linewidth=line.get("line_width", 1.5))
            for overlay in overlays:
                points = overlay["points"]
                ax.plot([p[0] for p in points], [p[1] for p in points], color=overlay["default_color"],
                        linewidth=overlay["default_width"], linestyle="--")
            for text in geometry["texts"]:
                ax.text(text["x"], text["y"], text["text"], fontsize=text.get("font_size", 10.0))
            ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
            fig.savefig(os.path.join(folder, "template." + fmt), format=fmt)
            plt.close(fig)
            best = min(best, time.perf_counter() - start)
    return best


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    return report(varonite_seconds(bench, "custom_template_(svg|pdf)_10000/ternary:0"), matplotlib_seconds)


if __name__ == "__main__":
    sys.exit(main())
