"""The value gate's list of what is still read wrong (bench/value_gate/known_wrong.txt), and the
differences between roads a file's truth keeps on purpose.

The list holds what the gate finds wrong in the tree today and is not mended yet, each with why,
so that the gate passes on a sound tree and fails on anything new. It only shrinks: an entry no
more found is reported, to be taken out. Lines, tab-separated ("#" starts a comment line):

  column  FILE  ROAD  TABLE  PLACE  HEADER  WHY     a column of FILE's truth (its table's label
                                                    and its place, @C or a row number when the
                                                    table is turned) read as another variable on
                                                    ROAD ("*": on every road that reads the file)
  roads   FILE  ROAD  KEY    WHY                    ROAD stores the values of KEY otherwise than
                                                    another road of FILE ("(samples)": other
                                                    samples; "*": any key)

  mends   FILE  WHAT                                what mends FILE's entries: the change to
                                                    reading each waits for

An entry stays listed only with why (its own text) and what mends it (its file's `mends` line). A
why that begins "silent one-road reading:" names a road that stores a value otherwise than the
others and says nothing of it: the gate names each of these every time it runs.

`truth_check.py --write-known` writes the column lines and `roads_agree.py --write-known` the roads
lines, each keeping the other's lines, the mends lines, the comments, and the why of an entry still
found.

The number of entries the list may hold is written beside it (known_count.txt): `known.py LIST
--count FILE` prints how many are listed and fails when the list holds more, when an entry has no
why or its file no mends line; where the list holds fewer, it says so, for the number to be lowered.

A file's truth keeps a difference between its roads on purpose with a line of its own:

  roads   ROAD  KEY  WHY        ROAD differs from the others on KEY ("*": any road or key;
                                "(samples)": which samples it imports), and WHY
"""

import argparse
import collections
import os
import sys

HEADER = """\
# What the value gate finds still read wrong in the working tree, not mended yet: each entry with
# why. The gate passes over what is listed here and fails on anything else; an entry no more found
# is reported, to be taken out, so that the list only shrinks. Written by
# scripts/value_gate.sh --write-known from the tree's findings, the why of an entry already
# listed kept, then read by hand (bench/value_gate/known.py gives the lines).
"""

Column = collections.namedtuple("Column", "file road table place header why")
Roads = collections.namedtuple("Roads", "file road key why")


class Known:
    def __init__(self, path=None):
        self.path = path
        self.columns = []
        self.roads = []
        self.comments = []
        self.problems = []
        self.mends = {}
        if path and os.path.exists(path):
            with open(path, encoding="utf-8") as stream:
                for number, raw in enumerate(stream, start=1):
                    line = raw.rstrip("\n")
                    if not line.strip():
                        continue
                    if line.startswith("#"):
                        self.comments.append(line)
                        continue
                    fields = line.split("\t")
                    if fields[0] == "column" and len(fields) >= 7:
                        self.columns.append(Column(*fields[1:6], "\t".join(fields[6:])))
                    elif fields[0] == "roads" and len(fields) >= 5:
                        self.roads.append(Roads(*fields[1:4], "\t".join(fields[4:])))
                    elif fields[0] == "mends" and len(fields) >= 3:
                        self.mends[fields[1]] = "\t".join(fields[2:])
                    else:
                        self.problems.append(f"{os.path.basename(path)} line {number}: not an entry: {line[:80]!r}")

    def column_entry(self, file, road, table, place):
        for entry in self.columns:
            if entry.file == file and entry.table == table and entry.place == place and entry.road in (road, "*"):
                return entry
        return None

    def write(self, columns=None, roads=None):
        """Writes the list, with new column or roads entries in place of the old ones."""
        columns = self.columns if columns is None else columns
        roads = self.roads if roads is None else roads
        # The header is written anew; the comments written by hand under it stay.
        header = set(HEADER.splitlines())
        comments = [c for c in self.comments if c not in header]
        with open(self.path, "w", encoding="utf-8") as stream:
            stream.write(HEADER)
            for comment in comments:
                stream.write(comment + "\n")
            stream.write("\n")
            for file in sorted(self.mends):
                stream.write(f"mends\t{file}\t{self.mends[file]}\n")
            if self.mends:
                stream.write("\n")
            for entry in sorted(columns, key=lambda e: (e.file, e.table, e.place, e.road)):
                stream.write("\t".join(("column",) + tuple(entry)) + "\n")
            if roads:
                stream.write("\n")
            for entry in sorted(roads, key=lambda e: (e.file, e.road, e.key)):
                stream.write("\t".join(("roads",) + tuple(entry)) + "\n")


def road_allowances(truth_dirs):
    """The differences between roads each file's truth keeps on purpose: [Roads] by file name."""
    allowed = collections.defaultdict(list)
    for folder in truth_dirs:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".truth"):
                continue
            file_name = name[:-len(".truth")]
            entries = []
            with open(os.path.join(folder, name), encoding="utf-8") as stream:
                for raw in stream:
                    fields = [f.strip() for f in raw.rstrip("\n").split("\t")]
                    if fields[0].lower() == "file" and len(fields) > 1:
                        file_name = fields[1]
                    elif fields[0].lower() == "roads" and len(fields) >= 4 and fields[3]:
                        entries.append((fields[1], fields[2], "\t".join(fields[3:])))
            for road, key, why in entries:
                allowed[file_name].append(Roads(file_name, road, key, why))
    return allowed


SILENT = "silent one-road reading:"


def entries_of(known):
    return list(known.columns) + list(known.roads)


def silent(known):
    """The entries whose why names a silent one-road reading."""
    return [e for e in entries_of(known) if e.why.strip().lower().startswith(SILENT)]


def recorded_count(path):
    """The number of entries the list may hold, from the file beside it (a number on a line of its
    own; "#" starts a comment), or None."""
    if not path or not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as stream:
        for raw in stream:
            line = raw.strip()
            if line and not line.startswith("#"):
                return int(line)
    return None


def check(known, count_path, stream=sys.stdout):
    """Prints the list's count against the number recorded, and each silent one-road reading it
    holds; returns the problems that fail the gate."""
    entries = entries_of(known)
    ceiling = recorded_count(count_path)
    problems = list(known.problems)
    files = sorted({e.file for e in entries})
    print(f"known faults listed: {len(entries)} ({len(known.columns)} columns, {len(known.roads)} roads) in "
          f"{len(files)} files; the list may hold {ceiling if ceiling is not None else '(no number recorded)'}",
          file=stream)
    if ceiling is None:
        problems.append(f"no number of entries recorded in {count_path}")
    elif len(entries) > ceiling:
        problems.append(f"the list grew: {len(entries)} entries, {ceiling} recorded; a fault found now is mended, "
                        f"not listed")
    elif len(entries) < ceiling:
        print(f"  the list shrank: write {len(entries)} in {count_path}", file=stream)
    for entry in entries:
        if not entry.why.strip():
            problems.append(f"an entry without why: {entry.file} [{entry.road}]")
    for file in files:
        if not known.mends.get(file, "").strip():
            problems.append(f"no mends line for {file}: what mends its entries")
    quiet = silent(known)
    print(f"silent one-road readings listed: {len(quiet)}", file=stream)
    for entry in quiet:
        where = entry.key if isinstance(entry, Roads) else f"[{entry.table}] {entry.place} {entry.header!r}"
        print(f"  silent: {entry.file} [{entry.road}] {where}: {entry.why[len(SILENT):].strip()}", file=stream)
    for problem in problems:
        print(f"  KNOWN LIST: {problem}", file=stream)
    return problems


def main():
    parser = argparse.ArgumentParser(description="the list of what is still read wrong, counted")
    parser.add_argument("known")
    parser.add_argument("--count", required=True, help="the number of entries the list may hold")
    args = parser.parse_args()
    return 1 if check(Known(args.known), args.count) else 0


if __name__ == "__main__":
    sys.exit(main())
