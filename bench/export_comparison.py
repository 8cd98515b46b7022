"""Shared steps of the export comparisons: run the benchmark program for this
program's figures and print each format's timings and speed ratio."""
import json
import os
import subprocess


COLOURS = ["#2563eb", "#dc2626", "#16a34a", "#9333ea"]


def spread_points(x0, dx, y0, dy, count=10000):
    """The same deterministic scatter of points and colours as the C++ benchmarks draw."""
    xs, ys, cs = [], [], []
    for i in range(count):
        xs.append(x0 + (i * 7919 % 10007) * dx)
        ys.append(y0 + (i * 104729 % 10009) * dy)
        cs.append(COLOURS[i % 4])
    return xs, ys, cs


def varonite_runs(bench, benchmark_filter, min_time="0.5"):
    """{(format, samples): (seconds, file bytes)} of the export benchmarks matching the
    filter, whose argument is the number of samples."""
    out = subprocess.run(
        [bench, f"--benchmark_filter={benchmark_filter}", "--benchmark_format=json", f"--benchmark_min_time={min_time}"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    result = {}
    for entry in json.loads(out.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        fmt = "svg" if "svg" in entry["name"] else "pdf"
        count = int(entry["name"].split("/")[1])
        result[(fmt, count)] = (entry["real_time"] * scale, int(entry.get("file_bytes", 0)))
    return result


def varonite_seconds(bench, benchmark_filter):
    """Best real time in seconds of the SVG and PDF benchmarks matching the filter."""
    out = subprocess.run(
        [bench, f"--benchmark_filter={benchmark_filter}", "--benchmark_format=json", "--benchmark_min_time=0.5"],
        check=True, capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    result = {}
    for entry in json.loads(out.stdout)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        fmt = "svg" if "svg" in entry["name"] else "pdf"
        result[fmt] = entry["real_time"] * scale
    return result


def report(ours, matplotlib_seconds, target_ratio=10.0):
    """Prints both timings per format; returns the exit status (0 when every ratio meets the target)."""
    ok = True
    for fmt in ("svg", "pdf"):
        theirs = matplotlib_seconds(fmt)
        ratio = theirs / ours[fmt]
        ok = ok and ratio >= target_ratio
        print(f"{fmt}: varonite {ours[fmt] * 1000:.2f} ms, matplotlib {theirs * 1000:.1f} ms, ratio {ratio:.1f}x")
    return 0 if ok else 1
