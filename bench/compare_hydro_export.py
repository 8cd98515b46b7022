#!/usr/bin/env python3
"""Piper and Stiff diagrams of 10,000 water samples: this program's render + SVG and
render + PDF export side by side with python3-matplotlib drawing the same Piper frame
(outlines, grid, 50 % guides, labels) and three points per sample, and the same Stiff
panels (12 at most, on one shared scale).

Usage: bench/compare_hydro_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio per diagram;
the target is a ratio of at least 10 for each format.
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
WIDTH, HEIGHT = 864.0, 662.4
H = math.sqrt(3.0) / 2.0
COLUMNS = ["Na", "K", "Ca", "Mg", "Cl", "SO4", "HCO3", "CO3"]
MASS = {"Na": 22.98976928, "K": 39.0983, "Ca": 40.078, "Mg": 24.305, "Cl": 35.45, "SO4": 96.06, "HCO3": 61.0168,
        "CO3": 60.008}
CHARGE = {"Na": 1, "K": 1, "Ca": 2, "Mg": 2, "Cl": 1, "SO4": 2, "HCO3": 1, "CO3": 2}


def waters(count=10000):
    """The same meq/L values as bench/hydro_bench.cpp."""
    out = []
    for i in range(count):
        mg = {c: 1.0 + (i * 31 + k * 7) % 97 for k, c in enumerate(COLUMNS)}
        out.append({c: mg[c] * CHARGE[c] / MASS[c] for c in COLUMNS})
    return out


def transform():
    margin_x, margin_top, margin_bottom = max(56.0, WIDTH * 0.065), max(40.0, HEIGHT * 0.055), max(62.0, HEIGHT * 0.09)
    aw, ah = max(1.0, WIDTH - 2 * margin_x), max(1.0, HEIGHT - margin_top - margin_bottom)
    scale = min(aw / 3.0, ah / (3.0 * H))
    left = (WIDTH - 3.0 * scale) / 2.0
    bottom = margin_top + (ah - 3.0 * H * scale) / 2.0 + 3.0 * H * scale
    return lambda x, y: (left + x * scale, bottom - y * scale)


def tern(left, top, right, offset):
    total = left + top + right
    return offset + (right + 0.5 * top) / total, H * top / total


def piper_figure(samples):
    t = transform()
    fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, WIDTH)
    ax.set_ylim(HEIGHT, 0)
    ax.axis("off")
    shapes = [[(0, 0), (0.5, H), (1, 0), (0, 0)], [(2, 0), (2.5, H), (3, 0), (2, 0)],
              [(1.5, H), (2, 2 * H), (1.5, 3 * H), (1, 2 * H), (1.5, H)]]
    for shape in shapes:
        pts = [t(*p) for p in shape]
        ax.plot([p[0] for p in pts], [p[1] for p in pts], color="#111827", linewidth=1.0)
    for f in (0.2, 0.4, 0.6, 0.8):
        for ox in (0.0, 2.0):
            for a, b in (((ox + f / 2, f * H), (ox + 1 - f / 2, f * H)), ((ox + f, 0), (ox + 0.5 + f / 2, H - f * H)),
                         ((ox + 1 - f, 0), (ox + 0.5 - f / 2, H - f * H))):
                (x0, y0), (x1, y1) = t(*a), t(*b)
                ax.plot([x0, x1], [y0, y1], color="#d7dce2", linewidth=0.75)
        ax.text(*t(f, -0.035), str(int(f * 100)), ha="center", fontsize=9)
        ax.text(*t(2 + f, -0.035), str(int(f * 100)), ha="center", fontsize=9)
    for a, b in (((1.25, 1.5 * H), (1.75, 2.5 * H)), ((1.75, 1.5 * H), (1.25, 2.5 * H))):
        (x0, y0), (x1, y1) = t(*a), t(*b)
        ax.plot([x0, x1], [y0, y1], color="#64748b", linewidth=1.5, linestyle="--")
    for text, p in (("Ca", (-0.07, -0.03)), ("Mg", (0.5, H + 0.07)), ("Na + K", (1.09, -0.03)),
                    ("HCO3 + CO3", (1.85, -0.03)), ("SO4", (2.5, H + 0.07)), ("Cl", (3.07, -0.03)),
                    ("CATIONS", (0.5, -0.12)), ("ANIONS", (2.5, -0.12))):
        ax.text(*t(*p), text, ha="center", va="center", fontsize=11, fontweight="bold")
    xs, ys, cs = [], [], []
    for i, w in enumerate(samples):
        c = tern(w["Ca"], w["Mg"], w["Na"] + w["K"], 0.0)
        a = tern(w["HCO3"] + w["CO3"], w["SO4"], w["Cl"], 2.0)
        d = ((c[0] + a[0]) / 2 + (a[1] - c[1]) / (2 * math.sqrt(3)) , 0.0)
        d = (d[0], c[1] + math.sqrt(3) * (d[0] - c[0]))
        for p in (c, a, d):
            x, y = t(*p)
            xs.append(x)
            ys.append(y)
            cs.append(COLOURS[i % 4])
    ax.scatter(xs, ys, s=32, c=cs, edgecolors="#111827", linewidths=1.0)
    return fig


def stiff_figure(samples):
    fig = plt.figure(figsize=(12.0 / 2.54, 9.2 / 2.54))
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_xlim(0, WIDTH)
    ax.set_ylim(HEIGHT, 0)
    ax.axis("off")
    shown = samples[:9]
    scale = max(max(w["Na"] + w["K"], w["Ca"], w["Mg"], w["Cl"], w["HCO3"] + w["CO3"], w["SO4"]) for w in shown)
    columns, rows = 3, 3
    outer_x, outer_y, gap_x, gap_y = 30.0, 30.0, 64.0, 58.0
    pw = (WIDTH - 2 * outer_x - (columns - 1) * gap_x) / columns
    ph = (HEIGHT - 2 * outer_y - (rows - 1) * gap_y) / rows
    for i, w in enumerate(shown):
        left, top = outer_x + (i % columns) * (pw + gap_x), outer_y + (i // columns) * (ph + gap_y)
        cx, half = left + pw / 2, pw / 2 - 42
        ys = [top + 50, top + (50 + ph - 9) / 2, top + ph - 9]
        cat = [w["Na"] + w["K"], w["Ca"], w["Mg"]]
        an = [w["Cl"], w["HCO3"] + w["CO3"], w["SO4"]]
        pts = [(cx - v / scale * half, y) for v, y in zip(cat, ys)] + \
              [(cx + v / scale * half, y) for v, y in reversed(list(zip(an, ys)))]
        ax.fill([p[0] for p in pts], [p[1] for p in pts], color=COLOURS[i % 4], alpha=0.55, edgecolor="#0f172a")
        ax.plot([cx, cx], [top + 40, ys[2] + 5], color="#111827", linewidth=1.0)
        for y in ys:
            ax.plot([cx - half, cx + half], [y, y], color="#d7dce2", linewidth=0.75)
        for f in (-1.0, -0.5, 0.0, 0.5, 1.0):
            ax.plot([cx + f * half] * 2, [top + 37, top + 43], color="#111827", linewidth=1.0)
            ax.text(cx + f * half, top + 30, f"{abs(f) * scale:.2f}", ha="center", fontsize=8)
        ax.text(cx, top + 13, f"W-{i}", ha="center", fontsize=11, fontweight="bold")
        for label, y in zip(("Na + K", "Ca", "Mg"), ys):
            ax.text(left + 4, y, label, ha="left", fontsize=10)
        for label, y in zip(("Cl", "HCO3 + CO3", "SO4"), ys):
            ax.text(left + pw - 4, y, label, ha="right", fontsize=10)
        ax.text(cx, top + ph + 16, "CBE +0.0%", ha="center", fontsize=8)
    return fig


def matplotlib_seconds(draw):
    def seconds(fmt, repeats=5, count=10000, sizes=None):
        """Best time of the whole plot and save; the file's size goes to `sizes[fmt]`."""
        best = float("inf")
        with tempfile.TemporaryDirectory() as folder:
            for _ in range(repeats):
                start = time.perf_counter()
                # The analysis is part of the work on both sides.
                fig = draw(waters(count))
                path = os.path.join(folder, "hydro." + fmt)
                fig.savefig(path, format=fmt)
                plt.close(fig)
                best = min(best, time.perf_counter() - start)
                if sizes is not None:
                    sizes[fmt] = os.path.getsize(path)
        return best
    return seconds


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bench", "varonite_bench")
    status = 0
    for name, draw in (("piper", piper_figure), ("stiff", stiff_figure)):
        print(name)
        pattern = f"{name}_(svg|pdf)_export/10000$" if name == "piper" else f"{name}_(svg|pdf)_10000"
        status |= report(varonite_seconds(bench, pattern), matplotlib_seconds(draw))
    return status


if __name__ == "__main__":
    sys.exit(main())
