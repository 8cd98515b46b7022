#!/usr/bin/env python3
"""Times python3's json module on a project file written by varonite_bench
(BM_SaveProject leaves varonite-bench-<samples>.varonite in the temporary folder):
json.load of the file, and json.dump with indent=2 of the loaded document."""

import json
import os
import sys
import tempfile
import time


def best_of(runs, action):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        action()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    sizes = [int(arg) for arg in sys.argv[1:]] or [1000, 10000, 100000]
    for samples in sizes:
        path = os.path.join(tempfile.gettempdir(), f"varonite-bench-{samples}.varonite")
        if not os.path.exists(path):
            print(f"{path} is missing: run varonite_bench --benchmark_filter=Project first")
            continue
        with open(path, encoding="utf-8") as handle:
            document = json.load(handle)

        def load():
            with open(path, encoding="utf-8") as handle:
                json.load(handle)

        out = path + ".py.json"

        def dump():
            with open(out, "w", encoding="utf-8") as handle:
                json.dump(document, handle, indent=2, ensure_ascii=False, allow_nan=False)
                handle.write("\n")

        runs = 5 if samples < 100000 else 3
        load_s = best_of(runs, load)
        dump_s = best_of(runs, dump)
        print(f"{samples:>7} samples  file {os.path.getsize(path) / 1e6:7.2f} MB  "
              f"python json.load {load_s * 1000:8.1f} ms  json.dump(indent=2) {dump_s * 1000:8.1f} ms")
        os.remove(out)


if __name__ == "__main__":
    main()
