#!/usr/bin/python3
"""Times our fast workbook reader beside two peer readers on the same files.

    /usr/bin/python3 bench/compare_workbook_readers.py build/bench/varonite_bench

The benchmark program writes the input files on first use into $VARONITE_BENCH_DIR
(default /tmp/varonite_bench): a 2,000,000-cell numeric sheet and a 200,000-row sheet of
10 mixed columns, plus a 100,000 x 40 CSV file; this script writes a third, the
2,000,000-cell sheet as openpyxl's write-only mode saves it (no <dimension>), and times
the lossless reader and the Expat-only road of the fast reader on it too. Each reader runs in a process of its own,
so the peak resident memory of that process is the reader's.

Peers: python3-openpyxl in read-only mode (every value visited) and the npm package
xlsx (SheetJS), installed on demand into $VARONITE_BENCH_DIR/node with npm.
Targets: the 2,000,000-cell sheet under 1.5 s and 600 MB, at least 10x faster than
openpyxl and 2x faster than the npm reader; the CSV under 1 s.
"""
import json
import os
import resource
import subprocess
import sys
import time

BENCH_DIR = os.environ.get("VARONITE_BENCH_DIR", "/tmp/varonite_bench")
FILES = {"numeric_2m": "numeric_2m.xlsx", "mixed_200k": "mixed_200k.xlsx", "openpyxl_2m": "openpyxl_2m.xlsx"}
OURS = {"numeric_2m": "BM_FastReaderNumeric2M", "mixed_200k": "BM_FastReaderMixed200k",
        "openpyxl_2m": "BM_FastReaderOpenpyxl2M"}
# Our other readers of the same file, measured beside the fast one.
OURS_ALSO = {"openpyxl_2m": [("varonite lossless reader", "BM_FullReaderOpenpyxl2M"),
                             ("varonite fast, Expat only", "BM_FastReaderExpatOpenpyxl2M")]}

# The 2,000,000-cell sheet as openpyxl's write-only mode saves it: no <dimension>, so a
# reader learns the sheet's size only from its cells.
OPENPYXL_WRITER = r"""
import sys, openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
for r in range(100000):
    ws.append([((r * 31 + c * 17) % 10000) / 100.0 + c for c in range(20)])
wb.save(sys.argv[1])
"""

OPENPYXL = r"""
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for ws in wb.worksheets:
    for row in ws.iter_rows(values_only=True):
        n += len(row)
print(n)
"""

SHEETJS = r"""
const XLSX = require(process.argv[1] + '/node_modules/xlsx');
const wb = XLSX.readFile(process.argv[2], {cellDates: true});
let n = 0;
for (const name of wb.SheetNames) n += Object.keys(wb.Sheets[name]).length;
console.log(n);
"""


def run_measured(command, env=None):
    """Wall time and peak RSS (MB) of one child process."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    out = proc.stdout.read().decode()
    if status != 0:
        raise RuntimeError(" ".join(command) + " failed: " + proc.stderr.read().decode())
    return elapsed, usage.ru_maxrss / 1024.0, out


def ours(bench, name):
    env = dict(os.environ, VARONITE_BENCH_DIR=BENCH_DIR)
    # A first run writes the input files, so that their making is not in the figures.
    inputs = [os.path.join(BENCH_DIR, f) for f in list(FILES.values()) + ["wide_100k.csv"]]
    if not all(os.path.exists(f) for f in inputs):
        subprocess.run([bench, "--benchmark_filter=" + name], env=env, stdout=subprocess.DEVNULL, check=False)
    _, rss, out = run_measured([bench, "--benchmark_filter=" + name + "/", "--benchmark_format=json"], env=env)
    result = json.loads(out)["benchmarks"][0]
    return result["real_time"] / 1000.0, rss


def sheetjs_available():
    node_dir = os.path.join(BENCH_DIR, "node")
    if not os.path.isdir(os.path.join(node_dir, "node_modules", "xlsx")):
        os.makedirs(node_dir, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", node_dir, "--no-audit", "--no-fund", "xlsx"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return os.path.isdir(os.path.join(node_dir, "node_modules", "xlsx"))


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/varonite_bench"
    rows = []
    os.makedirs(BENCH_DIR, exist_ok=True)
    openpyxl_file = os.path.join(BENCH_DIR, FILES["openpyxl_2m"])
    if not os.path.exists(openpyxl_file):
        subprocess.run(["/usr/bin/python3", "-c", OPENPYXL_WRITER, openpyxl_file], check=True)
    for key, file_name in FILES.items():
        path = os.path.join(BENCH_DIR, file_name)
        seconds, rss = ours(bench, OURS[key])
        rows.append((key, "varonite fast reader", seconds, rss))
        print(rows[-1], flush=True)
        for reader, name in OURS_ALSO.get(key, []):
            seconds, rss = ours(bench, name)
            rows.append((key, reader, seconds, rss))
            print(rows[-1], flush=True)
        seconds, rss, _ = run_measured(["/usr/bin/python3", "-c", OPENPYXL, path])
        rows.append((key, "openpyxl read-only", seconds, rss))
        print(rows[-1], flush=True)
        if sheetjs_available():
            seconds, rss, _ = run_measured(["node", "-e", SHEETJS, os.path.join(BENCH_DIR, "node"), path])
            rows.append((key, "npm xlsx", seconds, rss))
    seconds, rss = ours(bench, "BM_CsvImport100kx40")
    rows.append(("csv_100k_x_40", "varonite CSV import", seconds, rss))

    print(f"{'input':<16}{'reader':<24}{'seconds':>10}{'peak MB':>10}")
    for key, reader, seconds, rss in rows:
        print(f"{key:<16}{reader:<24}{seconds:>10.2f}{rss:>10.0f}")
    for key in FILES:
        mine = next(r[2] for r in rows if r[0] == key and r[1] == "varonite fast reader")
        for key2, reader, seconds, _ in rows:
            if key2 == key and not reader.startswith("varonite"):
                print(f"{key}: {seconds / mine:.1f}x faster than {reader}")


if __name__ == "__main__":
    main()
