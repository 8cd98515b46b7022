#!/usr/bin/env python3
"""Whether the roads of one build agree on each file (bench/value_gate/road_values.cpp facts).

usage: roads_agree.py FACTS.tsv [--truth DIR ...] [--known FILE] [--write-known] [--details FILE]

For each file, and for each pair of a CSV file and a workbook of the same name (a case written
both ways), lines up the samples every road stored with those of the file's first road (the
window's road: "csv window" for a CSV file, "review" for a workbook; a CSV file before its
workbook), by name within the same sheet and, for samples named otherwise or read from no sheet of
the same name, by their values; then compares their values key by key. A difference is
  - "value":     the same key holds another number (another unit, another reading);
  - "variable":  the number stands under another key, one of them a variable the import knows;
  - "one road":  the number is stored on one road and not on the other;
  - "samples":   a sample is imported by one road and not by the other.
These fail the gate, unless the file's truth keeps the difference on purpose (a `roads` line,
bench/value_gate/truth/README.md) or the list of what is still read wrong holds it
(bench/value_gate/known_wrong.txt, bench/value_gate/known.py). Counted apart and no failure:
numbers that differ past the ninth digit, a column kept under its own header spelled otherwise
("header"), and samples the roads name otherwise ("names").

--write-known rewrites the list's roads entries from what is found (keeping the why of an entry
still found); an entry no more found is reported, so that the list is shortened.
Exits 1 when a difference is neither kept on purpose nor listed.
"""

import argparse
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import known as known_list  # noqa: E402

FAILING = ("value", "variable", "one road", "samples")
SAMPLES = "(samples)"


def read(path):
    """{(file, road): [(name, {key: value})]}, and {(file, road): {key: kind}}."""
    samples = collections.defaultdict(list)
    kinds = collections.defaultdict(dict)
    current = {}
    with open(path, encoding="utf-8", errors="replace") as stream:
        for raw in stream:
            fields = raw.rstrip("\n").split("\t")
            if len(fields) < 3:
                continue
            road = (fields[1], fields[2])
            if fields[0] == "N" and len(fields) == 5:
                current[road] = {}
                # The sheet the dataset was read from (a dataset's name is "sheet / table").
                samples[road].append((fields[4], current[road], fields[3].split(" / ")[0]))
            elif fields[0] == "V" and len(fields) == 7 and road in current:
                try:
                    current[road][fields[5]] = float(fields[6])
                except ValueError:
                    pass
            elif fields[0] in ("D", "R", "E"):
                samples.setdefault(road, [])
            elif fields[0] == "K" and len(fields) == 7:
                if kinds[road].get(fields[4]) != "variable":
                    kinds[road][fields[4]] = fields[5]
    return samples, kinds


def close(a, b):
    if a == b:
        return True
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b))


def value_key(value):
    return f"{value:.9g}"


def pair_samples(a, b):
    """[(i, j)] pairing the samples of two roads: by name (the n-th of a name with the n-th) where the
    two share their numbers, then the rest by their numbers, in order; the pairs whose names differ;
    and the indexes left on each side. Names alone mislead where a road makes them up by the row's
    place (Sheet1_022): one road's extra sample above shifts them all."""
    keys_a = [collections.Counter(value_key(v) for v in sample[1].values()) for sample in a]
    keys_b = [collections.Counter(value_key(v) for v in sample[1].values()) for sample in b]

    def alike(i, j):
        x, y = keys_a[i], keys_b[j]
        if not x and not y:
            return True
        return sum((x & y).values()) >= max(1, (min(sum(x.values()), sum(y.values())) + 1) // 2)

    # A name is looked for in the same sheet first: two sheets of a workbook may name the same
    # samples (an instrument's raw export beside its worked copy), each an analysis of its own.
    by_name = collections.defaultdict(list)
    by_sheet_and_name = collections.defaultdict(list)
    for j, sample in enumerate(b):
        by_name[sample[0]].append(j)
        by_sheet_and_name[(sample[2], sample[0])].append(j)
    seen = collections.Counter()
    pairs, left_a, used_b = [], [], set()
    for i, sample in enumerate(a):
        key = (sample[2], sample[0])
        n = seen[key]
        seen[key] += 1
        same = by_sheet_and_name.get(key, ())
        if n < len(same) and alike(i, same[n]):
            pairs.append((i, same[n]))
            used_b.add(same[n])
        else:
            left_a.append(i)
    left_b = [j for j in range(len(b)) if j not in used_b]
    renamed, unpaired = [], []
    index = collections.defaultdict(list)
    for j in left_b:
        for key in keys_b[j]:
            index[key].append(j)
    free = set(left_b)
    last = -1
    for i in left_a:
        hits = collections.Counter()
        for key in keys_a[i]:
            found = index.get(key, ())
            if len(found) <= 50:
                hits.update(j for j in found if j in free)
        chosen = None
        if hits:
            best = max(hits.values())
            candidates = sorted(j for j, n in hits.items() if n == best)
            after = [j for j in candidates if j > last]
            j = after[0] if after else candidates[0]
            if alike(i, j):
                chosen = j
        if chosen is None:
            # No number tells it (a sample of no values, or of crowded ones): the next free one of
            # the same name.
            chosen = next((j for j in by_name.get(a[i][0], ()) if j in free), None)
        if chosen is None:
            unpaired.append(i)
            continue
        free.discard(chosen)
        last = chosen
        (pairs if a[i][0] == b[chosen][0] else renamed).append((i, chosen))
    return pairs, renamed, unpaired, sorted(free)


def compare(a, b, kinds_a, kinds_b, name_a="the first road", name_b="this road"):
    """The findings of road b against road a: [(kind, key, example)]."""
    findings = []
    pairs, renamed, left_a, left_b = pair_samples(a, b)
    for i, j in renamed:
        findings.append(("names", SAMPLES, f"{a[i][0]} named {b[j][0]}"))
    for i in left_a:
        findings.append(("samples", SAMPLES, f"sample {a[i][0]} on {name_a} only"))
    for j in left_b:
        findings.append(("samples", SAMPLES, f"sample {b[j][0]} on {name_b} only"))
    for i, j in pairs + renamed:
        name = a[i][0]
        x, y = a[i][1], b[j][1]
        for key in x.keys() & y.keys():
            if x[key] == y[key]:
                continue
            if close(x[key], y[key]):
                findings.append(("digits", key, f"{name} | {key}: {x[key]!r} -> {y[key]!r}"))
            else:
                findings.append(("value", key, f"{name} | {key}: {x[key]!r} -> {y[key]!r}"))
        extra = sorted(y.keys() - x.keys())
        for key in sorted(x.keys() - y.keys()):
            moved = next((k for k in extra if close(y[k], x[key])), None)
            if moved is None:
                findings.append(("one road", key, f"{name} | {key}: {x[key]!r} on {name_a} only"))
                continue
            extra.remove(moved)
            known_a = kinds_a.get(key) == "variable"
            known_b = kinds_b.get(moved) == "variable"
            kind = "variable" if known_a or known_b else "header"
            findings.append((kind, key, f"{name} | {key} -> {moved}: {x[key]!r}", moved))
        for key in extra:
            findings.append(("one road", key, f"{name} | {key}: {y[key]!r} on {name_b} only"))
    return findings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("facts")
    parser.add_argument("--truth", action="append", default=[])
    parser.add_argument("--known")
    parser.add_argument("--write-known", action="store_true")
    parser.add_argument("--details")
    args = parser.parse_args()
    samples, kinds = read(args.facts)
    allowed = known_list.road_allowances(args.truth)
    known = known_list.Known(args.known)
    for problem in known.problems:
        print(problem, file=sys.stderr)

    def covered(entries, first, other, key, moved):
        for entry in entries:
            sides = [(f, r) for f, r in (first, other) if f == entry.file]
            if not sides or entry.road != "*" and all(r != entry.road for _, r in sides):
                continue
            if entry.key in ("*", key) or moved is not None and entry.key == moved:
                return entry
        return None

    by_stem = collections.defaultdict(list)
    for file, road in samples:
        by_stem[os.path.splitext(file)[0]].append((file, road))
    totals = collections.Counter()
    details, unaccounted, found_known = [], [], {}
    groups = {}  # (stem, kind, key) -> {pair: count}, for the list's entries
    files_differing = 0
    for stem in sorted(by_stem):
        roads = sorted(by_stem[stem], key=lambda r: (not r[0].lower().endswith(".csv"),
                                                     r[1] not in ("csv window", "review"), r))
        first = roads[0]
        lines = []
        failing = False
        for other in roads[1:]:
            findings = compare(samples[first], samples[other], kinds[first], kinds[other], first[1], other[1])
            if not findings:
                continue
            grouped = collections.OrderedDict()
            for finding in findings:
                kind, key, example = finding[:3]
                moved = finding[3] if len(finding) > 3 else None
                entry = grouped.setdefault((kind, key, moved), [0, []])
                entry[0] += 1
                if len(entry[1]) < 3:
                    entry[1].append(example)
            counts = collections.Counter()
            for kind, key, moved in grouped:
                counts[kind] += grouped[(kind, key, moved)][0]
            lines.append(f"  {other[0]} [{other[1]}] against {first[0]} [{first[1]}]: samples "
                         f"{len(samples[other])} / {len(samples[first])}; " +
                         ", ".join(f"{kind} {counts[kind]}" for kind in FAILING + ("header", "names", "digits")
                                   if counts[kind]))
            for (kind, key, moved), (n, examples) in grouped.items():
                totals[kind] += n
                if kind not in FAILING:
                    state = "no failure"
                else:
                    group = groups.setdefault((stem, kind, key), {})
                    count, example = group.get((first, other), (0, examples[0]))
                    group[(first, other)] = (count + n, example)
                    kept = covered(allowed.get(first[0], []) + allowed.get(other[0], []), first, other, key, moved)
                    listed = None if kept else covered(known.roads, first, other, key, moved)
                    if kept:
                        totals[f"kept {kind}"] += n
                        state = f"kept on purpose: {kept.why}"
                    elif listed:
                        totals[f"known {kind}"] += n
                        found_known[listed] = True
                        state = f"listed: {listed.why}"
                    else:
                        failing = True
                        state = "FAILS"
                        unaccounted.append(f"{other[0]} [{other[1]}] against [{first[1]}]: {kind} {key}"
                                           f"{' -> ' + moved if moved else ''} ({n}): {examples[0]}")
                lines.append(f"    {kind} {key}{' -> ' + moved if moved else ''} ({n}), {state}")
                for example in examples:
                    lines.append(f"      {example}")
        if lines:
            files_differing += 1
            details.append(f"== {stem}{'' if failing else ' (no failure)'}")
            details.extend(lines)
    failing_total = sum(totals[k] for k in FAILING)
    kept_total = sum(totals[f"kept {k}"] for k in FAILING)
    known_total = sum(totals[f"known {k}"] for k in FAILING)
    print(f"roads agree: {len(by_stem) - files_differing} of {len(by_stem)} files; {files_differing} where a road "
          f"differs: " + ", ".join(f"{kind} {totals[kind]}" for kind in FAILING) +
          f" (kept on purpose {kept_total}, listed {known_total}, failing {failing_total - kept_total - known_total}); "
          f"no failure: header {totals['header']}, names {totals['names']}, digits {totals['digits']}")
    for line in unaccounted[:40]:
        print(f"  roads differ: {line}")
    if len(unaccounted) > 40:
        print(f"  … and {len(unaccounted) - 40} more")
    read_files = {f for f, _ in samples}
    stale = [e for e in known.roads if e not in found_known and e.file in read_files]
    if args.write_known and args.known:
        entries = {(e.file, e.road, e.key): ("", e.why) for e in known.roads if e.file not in read_files}
        previous = {(e.file, e.road, e.key): e.why for e in known.roads}
        for (stem, kind, key), pairs in groups.items():
            if all(covered(allowed.get(f[0], []) + allowed.get(o[0], []), f, o, key, None) for f, o in pairs):
                continue
            firsts = {f for f, _ in pairs}
            others = len({r for r in by_stem[stem]}) - 1
            # Where every other road differs from the first, the first is the odd one.
            odd = [next(iter(firsts))] if len(firsts) == 1 and others >= 2 and len(pairs) == others else \
                [o for _, o in pairs]
            n, example = next(iter(pairs.values()))
            the_first = next(iter(firsts))
            against = sorted({o[1] for _, o in pairs}) if odd == [the_first] else [the_first[1]]
            words = {"value": "another value under the same key", "variable": "the same value under another key",
                     "one road": "a value stored by one and not by the other",
                     "samples": "a sample imported by one and not by the other"}
            for file, road in odd:
                why = previous.get((file, road, key)) or entries.get((file, road, key), (None, ""))[1] or \
                    f"{road} and {' and '.join(against)}: {words[kind]}, in {n} sample(s), e.g. {example}"
                entries[(file, road, key)] = (kind, why)
        known.write(roads=[known_list.Roads(f, r, k, why) for (f, r, k), (_, why) in entries.items()])
        print(f"roads entries written: {len(entries)} to {args.known}")
    elif stale:
        for entry in stale:
            print(f"  listed and no more found (take it out of the list): roads {entry.file} [{entry.road}] {entry.key}")
    text = "\n".join(details)
    if args.details:
        with open(args.details, "w", encoding="utf-8") as stream:
            stream.write(text + "\n")
        print(f"every disagreement: {args.details}")
    return 1 if failing_total - kept_total - known_total and not args.write_known else 0


if __name__ == "__main__":
    sys.exit(main())
