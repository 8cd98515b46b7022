#!/usr/bin/env python3
"""Whether the roads of one build agree on each file (bench/value_gate/road_values.cpp facts).

usage: roads_agree.py FACTS.tsv [--details FILE]

For each file, and for each pair of a CSV file and a workbook of the same name (a case
written both ways), compares the samples and values every road stored with those of
the file's first road, and prints the files where a road stored other samples or other
values. The window's roads are those a user meets: "csv window" for a CSV file and
"review" for a workbook.
"""

import argparse
import collections
import os
import sys


def read(path):
    values = collections.defaultdict(dict)
    samples = collections.defaultdict(set)
    with open(path, encoding="utf-8", errors="replace") as stream:
        for raw in stream:
            fields = raw.rstrip("\n").split("\t")
            if fields[0] == "V" and len(fields) == 7:
                values[(fields[1], fields[2])][(fields[4], fields[5])] = fields[6]
                samples[(fields[1], fields[2])].add(fields[4])
            elif fields[0] == "D" and len(fields) == 6:
                samples.setdefault((fields[1], fields[2]), set())
    return values, samples


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("facts")
    parser.add_argument("--details")
    args = parser.parse_args()
    values, samples = read(args.facts)
    by_stem = collections.defaultdict(list)
    for file, road in samples:
        by_stem[os.path.splitext(file)[0]].append((file, road))
    disagreeing = 0
    details = []
    for stem in sorted(by_stem):
        roads = sorted(by_stem[stem], key=lambda r: (not r[0].lower().endswith(".csv"), r[1] != "csv window", r))
        first = roads[0]
        lines = []
        for other in roads[1:]:
            a, b = values.get(first, {}), values.get(other, {})
            only_first = sorted(set(samples[first]) - set(samples[other]))
            only_other = sorted(set(samples[other]) - set(samples[first]))
            differing = [(k, a[k], b[k]) for k in a.keys() & b.keys() if a[k] != b[k]]
            missing = [k for k in a.keys() - b.keys() if k[0] in samples[other]]
            extra = [k for k in b.keys() - a.keys() if k[0] in samples[first]]
            if only_first or only_other or differing or missing or extra:
                lines.append(f"  {other[0]} [{other[1]}] against {first[0]} [{first[1]}]: "
                             f"samples {len(samples[other])} / {len(samples[first])}, "
                             f"values differing {len(differing)}, missing {len(missing)}, extra {len(extra)}")
                for k, x, y in sorted(differing)[:5]:
                    lines.append(f"    {k[0]} | {k[1]}: {x} -> {y}")
                for k in sorted(missing)[:3]:
                    lines.append(f"    missing {k[0]} | {k[1]}")
                for k in sorted(extra)[:3]:
                    lines.append(f"    extra {k[0]} | {k[1]}")
                for name in (only_first[:3] + only_other[:3]):
                    lines.append(f"    sample on one road only: {name}")
        if lines:
            disagreeing += 1
            details.append(f"== {stem}")
            details.extend(lines)
    print(f"roads agree: {len(by_stem) - disagreeing} of {len(by_stem)} files; {disagreeing} where a road differs")
    text = "\n".join(details)
    if args.details:
        with open(args.details, "w", encoding="utf-8") as stream:
            stream.write(text + "\n")
        print(f"every disagreement: {args.details}")
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
