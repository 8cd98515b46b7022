"""Where each file's facts lie in a facts file (bench/value_gate/road_values.cpp), so that the judges
read one file's at a time: a corpus's facts are more than a machine shared by several gates holds at
once."""

import collections


def ranges_by_file(path, wanted=None):
    """{file: [(start, end)]}: the byte ranges of each file's lines (one process wrote each file's,
    so that they lie together, but any order is read)."""
    out = collections.defaultdict(list)
    offset, current, start = 0, None, 0
    with open(path, "rb") as stream:
        for raw in stream:
            first = raw.find(b"\t")
            second = raw.find(b"\t", first + 1)
            name = raw[first + 1:second] if first >= 0 and second > first else b""
            if name != current:
                if current is not None:
                    out[current.decode("utf-8", "replace")].append((start, offset))
                current, start = name, offset
            offset += len(raw)
    if current is not None:
        out[current.decode("utf-8", "replace")].append((start, offset))
    if wanted is not None:
        return {name: ranges for name, ranges in out.items() if name in wanted}
    return out


def lines_of(path, ranges):
    """The lines of those ranges. Lines end at a line feed only: a text's other breaks were written
    escaped, and any other control character is part of its line."""
    with open(path, "rb") as stream:
        for start, end in ranges:
            stream.seek(start)
            for raw in stream.read(end - start).decode("utf-8", "replace").split("\n"):
                if raw:
                    yield raw
