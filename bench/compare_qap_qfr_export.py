#!/usr/bin/env python3
"""QAPF and automatic-Pettijohn QFR diagrams of 10,000 samples: this program's render +
SVG and render + PDF export side by side with python3-matplotlib drawing the same
outlines, field boundaries and points.

Usage: bench/compare_qap_qfr_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio per diagram;
the target is a ratio of at least 10 for each format.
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
H = 86.6025403784
Y90, Y60, Y20, Y5, Y10 = 77.94228634, 51.96152423, 17.32050808, 4.33012702, 8.66025404
QAP_OUTLINE = [((0, 0), (50, H)), ((50, H), (100, 0)), ((100, 0), (50, -H)), ((50, -H), (0, 0))]
QAP_BOUNDARIES = [((0, 0), (100, 0)), ((45, Y90), (55, Y90)), ((30, Y60), (70, Y60)), ((10, Y20), (90, Y20)),
                  ((2.5, Y5), (97.5, Y5)), ((10, 0), (34, Y60)), ((35, 0), (38, Y20)), ((38, Y20), (44, Y60)),
                  ((65, 0), (56, Y60)), ((90, 0), (66, Y60)), ((5, -Y10), (95, -Y10)), ((30, -Y60), (70, -Y60)),
                  ((10, 0), (34, -Y60)), ((35, 0), (36.5, -Y10)), ((65, 0), (63.5, -Y10)), ((90, 0), (66, -Y60)),
                  ((50, -Y10), (50, -Y60))]
SIDE, ALT = 0.66 * WIDTH, 0.41 * HEIGHT
AX, AY = 0.5 * WIDTH - SIDE / 2, 0.5 * HEIGHT


def qap_scene(x, y):
    return AX + x * SIDE / 100.0, AY - y * ALT / H


def qap_points(count=10000):
    """The same points as bench/qap_qfr_bench.cpp (the omitted ones left out)."""
    xs, ys, cs = [], [], []
    for i in range(count):
        if i % 20 == 0:
            continue
        foid = i % 3 == 0
        q = 0.0 if foid else float(i * 7919 % 101)
        a = float(i * 104729 % 97) + 1.0
        p = float(i * 15485863 % 89)
        f = float(i * 31 % 71) if foid else 0.0
        if q > 0 and f > 0:
            continue
        total = q + a + p + f
        q, a, p, f = (v * 100.0 / total for v in (q, a, p, f))
        vertical = q if (q > 0 or f == 0) else -f
        x, y = qap_scene(p + abs(vertical) / 2.0, vertical * H / 100.0)
        xs.append(x)
        ys.append(y)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def qfr_points(count=10000):
    xs, ys, cs = [], [], []
    for i in range(count):
        q = float(i * 7919 % 101) + 1.0
        f = float(i * 104729 % 97)
        r = float(i * 15485863 % 89)
        matrix = float(i * 131 % 91)
        if matrix > 75:
            continue
        total = q + f + r
        left = 86.24 if matrix < 15 else 550.24
        x = left + (r + q / 2.0) / total * 171.84
        y = 529.92 - q / total * 437.184
        xs.append(x)
        ys.append(y)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def draw(name, fmt, segments, points, texts):
    fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, WIDTH)
    ax.set_ylim(HEIGHT, 0)
    ax.axis("off")
    for (x0, y0), (x1, y1) in segments:
        ax.plot([x0, x1], [y0, y1], color="#111827", linewidth=1.5)
    xs, ys, cs = points
    ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
    for text, (x, y) in texts:
        ax.text(x, y, text, ha="center", va="center", fontsize=10)
    with tempfile.TemporaryDirectory() as folder:
        fig.savefig(os.path.join(folder, name + "." + fmt), format=fmt)
    plt.close(fig)


def best_of(function, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def qap_seconds(fmt):
    points = qap_points()
    segments = [(qap_scene(*s), qap_scene(*e)) for s, e in QAP_OUTLINE + QAP_BOUNDARIES]
    texts = [("Quartz", qap_scene(50, H + 10)), ("Feldspathoid", qap_scene(50, -H - 10))]
    return best_of(lambda: draw("qap", fmt, segments, points, texts))


def qfr_seconds(fmt):
    points = qfr_points()
    segments = []
    for left in (86.24, 550.24):
        f, q, r = (left, 529.92), (left + 85.92, 92.736), (left + 171.84, 529.92)
        segments += [(f, q), (q, r), (r, f)]
    texts = [("Arenites (Matrix < 15%)", (172.16, 36.736)), ("Wackes (Matrix 15-75%)", (636.16, 36.736))]
    return best_of(lambda: draw("qfr", fmt, segments, points, texts))


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    print("QAPF")
    status = report(varonite_seconds(bench, "qap_(svg|pdf)_10000"), qap_seconds)
    print("QFR (automatic Pettijohn)")
    return report(varonite_seconds(bench, "qfr_(svg|pdf)_10000"), qfr_seconds) or status


if __name__ == "__main__":
    sys.exit(main())
