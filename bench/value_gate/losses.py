"""What the working tree stores no more of what a base stored, each loss judged by the file's column
truth (bench/value_gate/truth/README.md): a mend, or a loss that fails the gate.

A sample a table of the truth judged (bench/value_gate/truth_check.py marks it, with the row its
figures found and that row's cells, or the long table's analysis it stands for and that analysis's
lines) is judged by that row: the tree's sample is the one that found the same row (or, where none
did, the sample of the same dataset, name and place among its namesakes). Each value the base's
sample holds that the tree's holds no more, or holds otherwise, is traced to the cell it came from:

  mends   a row the truth names no analysis, its sample or its values left out ("no analysis");
          a figure the truth names a code for no value, `missing` ("code");
          a column the truth names no variable (text, coord, other, skip) ("no variable"), also
          of a sample of a judged table that no row found (a blank's row of times alone);
          a value the base stored under a variable the cell is not ("wrong reading");
          a long table's value of none of its analysis's lines but another analysis's: the base's
          sample held several analyses ("another analysis"); and where two tables of the truth lie
          over the same records, a figure of the other table's that the base stored in this one's
          sample (the same)
  fails   a figure of the column's own variable lost ("value lost", "measured 0 lost") or changed
          ("value changed": another unit, another reading); an analysis whose sample is gone
          ("analysis lost"); a value traced to no cell ("value of no cell lost")

Every other sample (a file without a truth, or a sheet or a row the truth does not judge) is lined
up by its dataset, name and place among its namesakes, and a value lost or changed fails ("sample
lost", "value lost", "value changed"), since nothing says it is none. A file or a road the tree no
longer reads loses all it stored.
"""

import collections
import re

MENDS = ("no analysis", "code", "no variable", "wrong reading", "another analysis")
FAILS = ("analysis lost", "sample lost", "value lost", "measured 0 lost", "value changed", "value of no cell lost")
# Keys a cell's variable is stored under besides its own: fluoride as the element, a lone total
# iron as the iron.
ALIASES = {"F-": ("F",), "F": ("F-",), "FeOT": ("FeO",), "Fe2O3T": ("Fe2O3",)}


def same(a, b):
    """Equal to the ninth significant digit: what the comparison of builds takes as no change."""
    if a == b:
        return True
    return abs(a - b) <= 1e-9 * max(abs(a), abs(b))


def near(a, b, exact):
    if a == b:
        return True
    return abs(a - b) <= (1e-7 if exact else 6e-3) * max(abs(a), abs(b))


class Tally:
    """The losses and mends found, by file, road, place and kind: counts and one example each."""

    def __init__(self):
        self.counts = collections.Counter()
        self.examples = {}

    def add(self, file, road, where, kind, example, n=1):
        key = (file, road, where, kind)
        self.counts[key] += n
        self.examples.setdefault(key, example)

    def update(self, other):
        self.counts.update(other.counts)
        for key, example in other.examples.items():
            self.examples.setdefault(key, example)

    def by_kind(self, kinds):
        out = collections.Counter()
        for (_, _, _, kind), n in self.counts.items():
            if kind in kinds:
                out[kind] += n
        return out

    def lines(self, kinds):
        return [(key, n, self.examples[key]) for key, n in sorted(self.counts.items()) if key[3] in kinds]


# How many of a unit per litre one mg/L is: a long table's line judged per litre is expected in
# mg/L, and a base may have stored it converted to the unit of its parameter's other lines.
PER_MG_L = {"g/l": 1e-3, "mg/l": 1.0, "ug/l": 1e3, "\u00b5g/l": 1e3, "ng/l": 1e6}


def unit_of_key(key):
    """The unit per litre a stored key ends with in brackets ("Lead (ug/l)"), as mg/L's factor."""
    found = re.search(r"\(([^()]+)\)\s*$", key)
    return PER_MG_L.get(found.group(1).strip().lower()) if found else None


def origin_of(sample, key, value):
    """The kind of the cell the base's value came from: "own" (the cell's variable, read right or
    not), "code", "no variable", "wrong reading", or None, with the cell's header text."""
    origins = sample.get("origins", ())
    own = (key,) + ALIASES.get(key, ())
    # A long table's line stored under its parameter in another line's unit: its figure as its
    # own unit reads it (mg/L), in the unit the stored key names.
    row = sample.get("row")
    in_key_unit = unit_of_key(key) if row is not None and isinstance(row[1], str) else None
    best = None
    for text, truth, figure, expected, exact, is_code in origins:
        found = near(value, figure, True) or expected is not None and near(value, expected, exact)
        if not found and in_key_unit is not None and expected is not None:
            found = near(value, expected * in_key_unit, exact)
        if not found:
            continue
        is_var = truth is not None and truth.kind == "var"
        if is_code == "another analysis":
            # A figure of another table over the same records (the next routine, the other
            # phase's block): the base read another analysis into this sample.
            rank, kind = 2, "another analysis"
        elif is_var and truth.var in own:
            rank, kind = 0, ("code" if is_code else "own")
        elif is_code:
            rank, kind = 1, "code"
        elif not is_var:
            rank, kind = 2, "no variable"
        else:
            rank, kind = 3, "wrong reading"
        if best is None or rank < best[0]:
            best = (rank, kind, text, truth, figure, expected, exact)
    if best is None:
        elsewhere, own_key = sample.get("elsewhere", ({}, None))
        if elsewhere.get(f"{value:.9g}", set()) - {own_key}:
            return "another analysis", None, None
        return None, None, None
    _, kind, text, truth, figure, expected, exact = best
    if kind == "own" and expected is not None and not near(value, expected, exact):
        # The base stored the figure under its variable but not in the variable's unit: no right
        # value, and the truth's judge of columns names it. (Where the truth's unit gives no
        # factor, nothing says the value was wrong: its loss fails.)
        kind = "wrong reading"
    return kind, text, truth


def place_index(samples):
    """{(dataset, name, n): sample}: the n-th sample of that name in its dataset."""
    seen = collections.Counter()
    out = {}
    for sample in samples:
        key = (sample["dataset"], sample["name"])
        out[key + (seen[key],)] = sample
        seen[key] += 1
    return out


def road_losses(file, road, base_samples, tree_samples, tally):
    """Adds to the tally what one road of one file lost between the base and the tree."""
    tree_by_row = {}
    for sample in tree_samples:
        row = sample.get("row")
        if row and row[1] is not None:
            tree_by_row.setdefault((row[0], row[1]), sample)
    tree_by_place = place_index(tree_samples)
    seen = collections.Counter()
    for sample in base_samples:
        name = (sample["dataset"], sample["name"])
        place = name + (seen[name],)
        seen[name] += 1
        row = sample.get("row") if sample.get("judged") else None
        other = None
        if row and row[1] is not None:
            other = tree_by_row.get((row[0], row[1]))
        if other is None:
            other = tree_by_place.get(place)
        if row is not None and not row[2]:
            # A row the truth names no analysis: whatever of it the tree leaves out is a mend.
            where = f"[{row[0]}] row {row[1]}" if row[1] is not None else f"[{row[0]}]"
            if other is None:
                tally.add(file, road, where, "no analysis", f"sample {sample['name']} left out")
            else:
                gone = [k for k in sample["values"] if k not in other["values"]]
                if gone:
                    tally.add(file, road, where, "no analysis", f"{sample['name']} | {gone[0]}", len(gone))
            continue
        if row is not None and other is None:
            tally.add(file, road, f"[{row[0]}] row {row[1]}", "analysis lost",
                      f"{sample['name']}: no sample of the tree stands for it")
            continue
        if other is None and sample.get("judged") and not sample["values"]:
            # A sample of no figure in a table the truth judges stands for none of its analyses
            # (each holds a figure): leaving it out is a mend.
            tally.add(file, road, f"dataset {sample['dataset']}", "no analysis",
                      f"sample {sample['name']} of no figure left out")
            continue
        if other is None:
            tally.add(file, road, f"dataset {sample['dataset']}", "sample lost",
                      f"{sample['name']} ({len(sample['values'])} values)")
            continue
        for key, value in sample["values"].items():
            now = other["values"].get(key)
            if now is not None and same(now, value):
                continue
            if now is None:
                # The same figure under the other name of its variable (a water's F read as
                # fluoride, F-): nothing is lost; where the truth names the new key, a mend.
                moved = next((alt for alt in ALIASES.get(key, ())
                              if alt in other["values"] and same(other["values"][alt], value)), None)
                if moved is not None:
                    if row is not None:
                        _, text, truth = origin_of(sample, key, value)
                        if truth is not None and truth.kind == "var" and truth.var == moved:
                            where = f"[{row[0]}] {text!r}" if text is not None else f"[{row[0]}] {key}"
                            tally.add(file, road, where, "wrong reading",
                                      f"row {row[1]} {sample['name']} | {key} -> {moved}: {value!r}")
                    continue
            if row is None and now is None and key in sample.get("no_variable_keys", ()):
                # A column the truth names no variable, of a table it judges: its value is none.
                tally.add(file, road, key, "no variable", f"{sample['name']} | {key}: {value!r}")
                continue
            if row is None:
                kind = "value lost" if now is None else "value changed"
                example = f"{sample['name']} | {key}: {value!r}" + ("" if now is None else f" -> {now!r}")
                tally.add(file, road, key, kind, example)
                continue
            origin, text, truth = origin_of(sample, key, value)
            where = f"[{row[0]}] {text!r}" if text is not None else f"[{row[0]}] {key}"
            example = f"row {row[1]} {sample['name']} | {key}: {value!r}" + ("" if now is None else f" -> {now!r}")
            if origin is None:
                tally.add(file, road, where, "value of no cell lost" if now is None else "value changed", example)
            elif origin == "own":
                if now is not None:
                    tally.add(file, road, where, "value changed", example)
                else:
                    tally.add(file, road, where, "measured 0 lost" if value == 0 else "value lost", example)
            else:
                tally.add(file, road, where, origin, example)


def file_losses(file, base_roads, tree_roads):
    """The tally of one file: base_roads and tree_roads are {(file, road): Road} of
    truth_check.read_facts, their samples marked by the truth's judge where it judged them."""
    tally = Tally()
    for (name, road), data in sorted(base_roads.items()):
        if name != file:
            continue
        base_samples = [s for _, samples, _ in data.datasets for s in samples]
        other = tree_roads.get((name, road))
        tree_samples = [s for _, samples, _ in other.datasets for s in samples] if other else []
        road_losses(file, road, base_samples, tree_samples, tally)
    return tally


def report(tally, stream, limit=60):
    """Prints the mends and the losses, by file, road, place and kind; returns the number of losses."""
    mends, fails = tally.by_kind(MENDS), tally.by_kind(FAILS)
    print(f"losses against the base: {sum(fails.values())} failing (" +
          ", ".join(f"{k} {fails[k]}" for k in FAILS if fails[k]) + "); "
          f"mends {sum(mends.values())} (" + ", ".join(f"{k} {mends[k]}" for k in MENDS if mends[k]) + ")",
          file=stream)
    failing = tally.lines(FAILS)
    for (file, road, where, kind), n, example in failing[:limit]:
        print(f"  LOSS {kind}: {file} [{road}] {where}: {n}, e.g. {example}", file=stream)
    if len(failing) > limit:
        print(f"  … and {len(failing) - limit} more (every one in the details)", file=stream)
    by_file = collections.defaultdict(collections.Counter)
    for (file, _, _, kind), n in tally.counts.items():
        if kind in MENDS:
            by_file[file][kind] += n
    for file in sorted(by_file):
        print(f"  mend: {file}: " + ", ".join(f"{k} {by_file[file][k]}" for k in MENDS if by_file[file][k]),
              file=stream)
    return sum(fails.values())


def details(tally):
    out = []
    for kinds, label in ((FAILS, "LOSS"), (MENDS, "mend")):
        for (file, road, where, kind), n, example in tally.lines(kinds):
            out.append(f"  {label} {kind}: {file} [{road}] {where}: {n}, e.g. {example}")
    return out

