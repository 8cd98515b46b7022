#!/usr/bin/env python3
"""Times the same three-column table filter with pandas, for comparison with
BM_filter_table_rows in tables_bench.cpp: SiO2 between 5 and 60, MgO top 10 or
greater than 3 (one column, "or"), Lithology containing "salt" (case folded).
The data are built the same way as the benchmark's samples."""

import time

import pandas as pd

CHEMISTRY = ["SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5", "La", "Yb"]
ROCKS = ["Basalt", "Andesite", "Dacite", "Rhyolite", "Tholeiite"]


def make_frame(n):
    data = {name: [1.0 + ((i * 37 + k * 11) % 1000) / 13.0 for i in range(n)] for k, name in enumerate(CHEMISTRY)}
    data["Lithology"] = [f"{ROCKS[i % len(ROCKS)]} {i % 5000}" for i in range(n)]
    return pd.DataFrame(data)


def apply_filter(frame):
    sio2 = frame["SiO2"].between(5.0, 60.0)
    mgo = frame["MgO"]
    top = mgo.nlargest(min(10, mgo.count())).min()
    mgo_ok = (mgo >= top) | (mgo > 3.0)
    text = frame["Lithology"].str.strip().str.casefold().str.contains("salt", regex=False)
    return frame[sio2 & mgo_ok & text]


def main():
    for n in (1000, 10000, 100000):
        frame = make_frame(n)
        apply_filter(frame)
        runs = 20
        start = time.perf_counter()
        for _ in range(runs):
            kept = apply_filter(frame)
        elapsed = (time.perf_counter() - start) / runs
        print(f"pandas filter n={n}: {elapsed * 1000:.2f} ms ({len(kept)} rows kept)")


if __name__ == "__main__":
    main()
