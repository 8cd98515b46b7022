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

`truth_check.py --write-known` writes the column lines and `roads_agree.py --write-known` the roads
lines, each keeping the other's lines, the comments, and the why of an entry still found.

A file's truth keeps a difference between its roads on purpose with a line of its own:

  roads   ROAD  KEY  WHY        ROAD differs from the others on KEY ("*": any road or key;
                                "(samples)": which samples it imports), and WHY
"""

import collections
import os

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
