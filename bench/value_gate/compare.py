#!/usr/bin/env python3
"""Compares the facts two builds stored of the same files (bench/value_gate/road_values.cpp).

usage: compare.py BASE.tsv TREE.tsv [--base-name NAME] [--details FILE]

Prints one line per file and road that differs, then the totals over every file and road
read. A value "changed" holds another number in the tree, a value "lost" is stored by the
base and not by the tree, a value "new" is stored by the tree only. Differences past the
ninth significant digit are counted apart, as "digits"; a value lost under one key and new
under another of its sample, the same number, is counted "renamed" too.

Then what a user loses, file by file and road by road, each named in a list of losses:
samples (a road that imports fewer of them), sheets (a sheet the base's review read and
the tree's does not), and variables (a variable or text column the base stored that the
tree stores under no name, or under another name: "renamed"). Samples whose names
changed are listed too ("names"), as a loss or a mend to be judged.

Exits 1 when a value changed or was lost, a road's datasets differ in number, or a
sample, a sheet or a variable was lost or renamed. The value gate prints this comparison as a
report and leaves the decision to the truth's judge of each loss (bench/value_gate/losses.py),
which tells a mend from a loss.
"""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from facts import lines_of, ranges_by_file  # noqa: E402


def read(lines):
    facts = {
        "values": {},
        "texts": {},
        "samples": {},
        "warnings": collections.defaultdict(list),
        "roads": {},
        "errors": {},
        "sheets": {},
        "names": collections.defaultdict(collections.Counter),
        "keys": collections.defaultdict(dict),
    }
    for raw in lines:
        fields = raw.rstrip("\n").split("\t")
        kind = fields[0]
        if kind == "V" and len(fields) == 7:
            facts["values"][tuple(fields[1:6])] = fields[6]
        elif kind == "T" and len(fields) == 7:
            facts["texts"][tuple(fields[1:6])] = fields[6]
        elif kind == "D" and len(fields) == 6:
            facts["samples"][tuple(fields[1:4])] = int(fields[5])
        elif kind == "W" and len(fields) == 5:
            facts["warnings"][tuple(fields[1:4])].append(fields[4])
        elif kind == "R" and len(fields) == 5:
            facts["roads"][tuple(fields[1:3])] = int(fields[4])
        elif kind == "E" and len(fields) >= 4:
            facts["errors"][tuple(fields[1:3])] = "\t".join(fields[3:])
        elif kind == "S" and len(fields) >= 5:
            facts["sheets"][(fields[1], fields[3])] = "\t".join(fields[4:])
        elif kind == "N" and len(fields) == 5:
            facts["names"][tuple(fields[1:3])][fields[4]] += 1
        elif kind == "K" and len(fields) == 7:
            variables = facts["keys"][tuple(fields[1:3])]
            variables[(fields[5], fields[4])] = variables.get((fields[5], fields[4]), 0) + int(fields[6])
    return facts


def close(a, b):
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    if x == y:
        return True
    return abs(x - y) <= 1e-9 * max(abs(x), abs(y))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("base")
    parser.add_argument("tree")
    parser.add_argument("--base-name", default="base")
    parser.add_argument("--details")
    args = parser.parse_args()
    per_road = collections.defaultdict(collections.Counter)
    details = collections.defaultdict(list)
    losses = collections.defaultdict(list)
    # File by file: the facts of a corpus are too many to hold at once, and every difference
    # is of one file.
    base_ranges, tree_ranges = ranges_by_file(args.base), ranges_by_file(args.tree)
    for name in sorted(set(base_ranges) | set(tree_ranges)):
        compare_file(read(lines_of(args.base, base_ranges.get(name, []))),
                     read(lines_of(args.tree, tree_ranges.get(name, []))), per_road, details, losses)
    report(args, per_road, details, losses)
    return 1 if regressed(per_road) else 0


def compare_file(base, tree, per_road, details, losses):
    """Adds one file's differences to the counts, the details and the losses."""

    def road_of(key):
        return key[0], key[1]

    for key, value in base["values"].items():
        counts = per_road[road_of(key)]
        counts["compared"] += 1
        other = tree["values"].get(key)
        if other is None:
            counts["lost"] += 1
            details[road_of(key)].append(f"lost    {key[2]} | {key[3]} | {key[4]}: {value}")
        elif other == value:
            counts["same"] += 1
        elif close(value, other):
            counts["digits"] += 1
            details[road_of(key)].append(f"digits  {key[2]} | {key[3]} | {key[4]}: {value} -> {other}")
        else:
            counts["changed"] += 1
            details[road_of(key)].append(f"changed {key[2]} | {key[3]} | {key[4]}: {value} -> {other}")
    for key, value in tree["values"].items():
        if key not in base["values"]:
            per_road[road_of(key)]["new"] += 1
            details[road_of(key)].append(f"new     {key[2]} | {key[3]} | {key[4]}: {value}")
    # A value lost under one key and new under another of the same sample, with the same
    # number, was stored under another name: counted apart as "renamed".
    lost_by_sample = collections.defaultdict(dict)
    for key, value in base["values"].items():
        if key not in tree["values"]:
            lost_by_sample[key[:4]][key[4]] = value
    for key, value in tree["values"].items():
        if key in base["values"]:
            continue
        lost = lost_by_sample.get(key[:4])
        if not lost:
            continue
        for old_key, old_value in lost.items():
            if old_value == value:
                per_road[road_of(key)]["renamed"] += 1
                del lost[old_key]
                break
    for source, target, label in ((base, tree, "text lost"), (tree, base, "text new")):
        for key, value in source["texts"].items():
            if target["texts"].get(key) != value:
                per_road[road_of(key)][label] += 1
                details[road_of(key)].append(f"{label:8}{key[2]} | {key[3]} | {key[4]}: {value}")
    for key in set(base["samples"]) | set(tree["samples"]):
        a, b = base["samples"].get(key), tree["samples"].get(key)
        counts = per_road[road_of(key)]
        counts["samples base"] += a or 0
        counts["samples tree"] += b or 0
        if a != b:
            details[road_of(key)].append(f"samples {key[2]}: {a} -> {b}")
    for key in set(base["warnings"]) | set(tree["warnings"]):
        a, b = collections.Counter(base["warnings"].get(key, [])), collections.Counter(tree["warnings"].get(key, []))
        for warning in (a - b).elements():
            per_road[road_of(key)]["warning gone"] += 1
            details[road_of(key)].append(f"said no more {key[2]}: {warning}")
        for warning in (b - a).elements():
            per_road[road_of(key)]["warning new"] += 1
            details[road_of(key)].append(f"said now     {key[2]}: {warning}")
    for key in set(base["roads"]) | set(tree["roads"]):
        a, b = base["roads"].get(key), tree["roads"].get(key)
        per_road[key]["read"] = 1
        if a != b:
            per_road[key]["datasets differ"] += 1
            details[key].append(f"datasets {a} -> {b}")
    for key in set(base["errors"]) | set(tree["errors"]):
        a, b = base["errors"].get(key), tree["errors"].get(key)
        per_road[key]["read"] = 1
        if a != b:
            per_road[key]["error differs"] += 1
            details[key].append(f"error {a!r} -> {b!r}")
    for key in set(base["sheets"]) | set(tree["sheets"]):
        a, b = base["sheets"].get(key), tree["sheets"].get(key)
        if a != b:
            road = (key[0], "review")
            per_road[road]["sheet differs"] += 1
            details[road].append(f"sheet {key[1]}: {a} -> {b}")

    # Samples: a road that imports fewer, and the names that changed.
    for key in set(base["names"]) | set(tree["names"]):
        a, b = base["names"].get(key, collections.Counter()), tree["names"].get(key, collections.Counter())
        gone, came = a - b, b - a
        if gone or came:
            per_road[key]["names"] += sum(gone.values())
            details[key].append(f"names   {sum(gone.values())} gone, {sum(came.values())} new: "
                                f"{', '.join(list(gone)[:8])}{' …' if len(gone) > 8 else ''} -> "
                                f"{', '.join(list(came)[:8])}{' …' if len(came) > 8 else ''}")
        fewer = sum(a.values()) - sum(b.values())
        if fewer > 0:
            per_road[key]["samples lost"] += fewer
            losses[key].append(f"{fewer} sample(s) fewer ({sum(a.values())} -> {sum(b.values())})")
    # Variables: one the base stored that the tree stores under no name or another name.
    values_by_key = {}
    for facts, label in ((base, "base"), (tree, "tree")):
        grouped = collections.defaultdict(lambda: collections.defaultdict(list))
        for (file, road, dataset, sample, key), value in facts["values"].items():
            grouped[(file, road)][key].append((dataset, sample, value))
        values_by_key[label] = grouped
    for key in set(base["keys"]) | set(tree["keys"]):
        a, b = base["keys"].get(key, {}), tree["keys"].get(key, {})
        tree_names = {name for _, name in b}
        came = [entry for entry in b if entry not in a]
        # A variable the base read: lost where the tree stores it under no name, renamed
        # where the same values stand under another. A column the base kept under its own
        # header (numbers or texts) is no loss where the tree reads a new variable of as
        # many samples in its place, or keeps the column under its header as another kind.
        for kind, name in [entry for entry in a if entry not in b]:
            if name in tree_names:
                continue
            moved = None
            if kind in ("variable", "chemistry"):
                old = sorted(values_by_key["base"][key].get(name, []))
                for other_kind, other in came:
                    if other_kind != "text" and sorted(values_by_key["tree"][key].get(other, [])) == old:
                        moved = other
                        break
            if kind != "variable" and (moved or any(k == "variable" and b[(k, n)] >= a[(kind, name)]
                                                    for k, n in came)):
                continue
            if moved:
                per_road[key]["variables renamed"] += 1
                losses[key].append(f"variable {name!r} renamed {moved!r}")
            else:
                per_road[key]["variables lost"] += 1
                losses[key].append(f"{kind} {name!r} lost ({a[(kind, name)]} sample(s))")
        base_variables = sum(1 for k, _ in a if k == "variable")
        tree_variables = sum(1 for k, _ in b if k == "variable")
        if tree_variables < base_variables:
            per_road[key]["fewer variables"] += 1
            losses[key].append(f"fewer variables ({base_variables} -> {tree_variables})")
    # Sheets: one the base's review read that the tree's does not.
    for (file, sheet), state in base["sheets"].items():
        other = tree["sheets"].get((file, sheet))
        if state.startswith("read") and not (other or "").startswith("read"):
            per_road[(file, "review")]["sheets lost"] += 1
            losses[(file, "review")].append(f"sheet {sheet!r} lost: {other}")
    for (file, sheet), state in tree["sheets"].items():
        if sheet == "*" and (file, sheet) not in base["sheets"]:
            per_road[(file, "review")]["sheets lost"] += 1
            losses[(file, "review")].append(f"the review imports nothing: {state}")



COLUMNS = ["samples base", "samples tree", "compared", "changed", "lost", "new", "renamed", "digits",
           "warning gone", "warning new", "samples lost", "names", "variables lost", "variables renamed",
           "fewer variables", "sheets lost"]


def totals_of(per_road):
    totals = collections.Counter()
    for counts in per_road.values():
        totals.update(counts)
    return totals


def regressed(per_road):
    totals = totals_of(per_road)
    return totals["changed"] or totals["lost"] or totals["datasets differ"] or \
        totals["samples lost"] or totals["sheets lost"] or totals["variables lost"] or totals["variables renamed"] or \
        totals["fewer variables"]


def report(args, per_road, details, losses):
    columns = COLUMNS
    files = sorted({f for f, _ in per_road})
    print(f"value gate: {args.base_name} against the working tree, {len(files)} files, "
          f"{sum(1 for c in per_road.values() if c['read'])} roads")
    print(f"{'file':34} {'road':15} " + " ".join(f"{c:>12}"[-12:] for c in columns))
    totals = totals_of(per_road)
    for key in sorted(per_road):
        counts = per_road[key]
        differs = any(counts[c] for c in ("changed", "lost", "new", "digits", "warning gone", "warning new",
                                          "datasets differ", "error differs", "sheet differs",
                                          "text lost", "text new", "samples lost", "names", "variables lost",
                                          "variables renamed", "fewer variables", "sheets lost")) \
            or counts["samples base"] != counts["samples tree"]
        if differs:
            print(f"{key[0][:34]:34} {key[1]:15} " + " ".join(f"{counts[c]:12d}" for c in columns))
    print(f"{'all':34} {'':15} " + " ".join(f"{totals[c]:12d}" for c in columns))
    print(f"values compared {totals['compared']}, same {totals['same']}, changed {totals['changed']}, "
          f"lost {totals['lost']}, new {totals['new']} (of which {totals['renamed']} are lost ones under another key), "
          f"digits {totals['digits']}; "
          f"roads whose datasets differ {totals['datasets differ']}, errors that differ {totals['error differs']}, "
          f"review sheets that differ {totals['sheet differs']}")
    print(f"what a user loses: samples {totals['samples lost']}, sheets {totals['sheets lost']}, "
          f"variables {totals['variables lost']} lost and {totals['variables renamed']} renamed, "
          f"roads with fewer variables {totals['fewer variables']}; "
          f"samples renamed {totals['names']}")
    for key in sorted(losses):
        for entry in losses[key]:
            print(f"  loss: {key[0]} [{key[1]}] {entry}")
    if args.details:
        with open(args.details, "w", encoding="utf-8") as stream:
            for key in sorted(details):
                stream.write(f"== {key[0]} [{key[1]}]\n")
                for entry in details[key]:
                    stream.write(f"  {entry}\n")
        print(f"every difference: {args.details}")


if __name__ == "__main__":
    sys.exit(main())
