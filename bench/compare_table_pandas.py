#!/usr/bin/env python3
"""Times pandas sorting and filtering the table of geochem_table_bench.cpp, for
comparison with BM_GeochemTableSortNumeric, BM_GeochemTableSortText and
BM_GeochemTableFilterChange: 55 chemistry columns plus the metadata columns, built
the same way. The text sort uses a case-folded key with a stable sort and missing
values last, as the table does; the filters are the benchmark's two configurations.
Run with /usr/bin/python3 (it needs pandas)."""

import time

import pandas as pd

ROCKS = ["Basalt", "Andesite", "Dacite", "Rhyolite", "Tholeiite"]
CHEMISTRY = ["SiO2", "TiO2", "Al2O3", "FeO", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"] + [
    f"E{i}" for i in range(10, 55)
]


def make_frame(n):
    data = {
        "Dataset": ["d1"] * n,
        "Sample": [f"S{i}" for i in range(n)],
        "Group": [ROCKS[i % len(ROCKS)] for i in range(n)],
        "Lithology": [f"{ROCKS[(i // 7) % len(ROCKS)]} {i % 5000}" for i in range(n)],
    }
    for k, name in enumerate(CHEMISTRY):
        data[name] = [1.0 + ((i * 37 + k * 11) % 1000) / 13.0 for i in range(n)]
    return pd.DataFrame(data)


def sort_numeric(frame, descending):
    return frame.sort_values("MgO", ascending=not descending, kind="stable", na_position="last")


def sort_text(frame, descending):
    return frame.sort_values(
        "Lithology",
        ascending=not descending,
        kind="stable",
        na_position="last",
        key=lambda s: s.str.casefold(),
    )


def filter_first(frame):
    sio2 = frame["SiO2"].between(5.0, 60.0)
    text = frame["Lithology"].str.casefold().str.contains("salt", regex=False)
    return frame[sio2 & text]


def filter_second(frame):
    mgo = frame["MgO"]
    top = mgo.nlargest(min(10, mgo.count())).min()
    return frame[(mgo >= top) | (mgo > 30.0)]


def timed(label, n, runs, action):
    action(0)
    start = time.perf_counter()
    for i in range(runs):
        action(i)
    elapsed = (time.perf_counter() - start) / runs
    print(f"pandas {label} n={n}: {elapsed * 1000:.2f} ms")


def main():
    for n in (1000, 10000, 100000):
        frame = make_frame(n)
        runs = 20 if n < 100000 else 5
        timed("sort numeric", n, runs, lambda i: sort_numeric(frame, i % 2 == 1))
        timed("sort text", n, runs, lambda i: sort_text(frame, i % 2 == 1))
        timed("filter change", n, runs, lambda i: filter_second(frame) if i % 2 else filter_first(frame))


if __name__ == "__main__":
    main()
