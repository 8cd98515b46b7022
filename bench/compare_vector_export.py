#!/usr/bin/env python3
"""Exports of 10,000 sample markers: this program's SVG and PDF writers side by side
with python3-matplotlib writing the same markers.

Usage: bench/compare_vector_export.py [path/to/varonite_bench]
Needs python3-matplotlib (Debian). Prints both timings and the speed ratio; the
target is a ratio of at least 10 for each format.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

COLOURS = ["#2563eb", "#dc2626", "#16a34a", "#9333ea"]


def markers():
    xs, ys, cs = [], [], []
    for i in range(10000):
        xs.append(60.0 + (i * 7919 % 10007) * 0.078)
        ys.append(40.0 + (i * 104729 % 10009) * 0.058)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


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


def varonite_seconds(bench):
    out = subprocess.run(
        [bench, "--benchmark_filter=10000_markers", "--benchmark_format=json", "--benchmark_min_time=0.5"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    result = {}
    for entry in json.loads(out.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        fmt = "svg" if "svg" in entry["name"] else "pdf"
        result[fmt] = entry["real_time"] * scale
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bench = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bench", "varonite_bench")
    ours = varonite_seconds(bench)
    ok = True
    for fmt in ("svg", "pdf"):
        theirs = matplotlib_seconds(fmt)
        ratio = theirs / ours[fmt]
        ok = ok and ratio >= 10.0
        print(f"{fmt}: varonite {ours[fmt] * 1000:.2f} ms, matplotlib {theirs * 1000:.1f} ms, ratio {ratio:.1f}x")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
