#!/usr/bin/env python3
"""The value gate's own reading of a file: a CSV file's records or a workbook's cells, by the row
and column numbers a user sees, with nothing of the import's reading in it.

usage: sources.py FILE [--sheets] [--sheet NAME] [--rows A-B] [--cols A-B] [--delimiter D]
                      [--encoding E]

  --sheets     list a workbook's worksheets with their size and state
  --sheet      the worksheet to print (default: the first)
  --rows       the rows to print (default 1-20); --cols the columns (letters or numbers)

A CSV record is numbered by the line it starts on, every line counted (blank ones and lone CRs
too). A workbook cell is its stored value: a number cell a float, a text a str, a formula its
stored result, a true/false cell "TRUE"/"FALSE", an error its text.
"""

import argparse
import csv
import io
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DELIMITERS = {",": ",", ";": ";", "tab": "\t", "\\t": "\t", "space": " ", "pipe": "|", "|": "|"}


def column_number(letters):
    """'A' -> 1, 'AB' -> 28; a number as text stays that number."""
    letters = letters.strip()
    if letters.isdigit():
        return int(letters)
    n = 0
    for ch in letters.upper():
        if not "A" <= ch <= "Z":
            raise ValueError(f"not a column: {letters!r}")
        n = n * 26 + (ord(ch) - 64)
    return n


def column_letters(n):
    out = ""
    while n:
        n, r = divmod(n - 1, 26)
        out = chr(65 + r) + out
    return out


class Grid:
    """Cells by (row, column), both from 1."""

    def __init__(self, name, cells, state="visible", percent=frozenset(), clock=frozenset()):
        self.name = name
        self.cells = cells
        self.state = state
        # The number cells a percent format shows a hundred times their value (0.0372 as
        # 3.72%), by (row, column): the figure a reader of what the sheet shows may store.
        self.percent = percent
        # The fractions of a day a time-of-day format shows as that time ("08:40"), by (row,
        # column): a time, which a reader of what the sheet shows stores as its text.
        self.clock = clock
        self.max_row = max((r for r, _ in cells), default=0)
        self.max_col = max((c for _, c in cells), default=0)

    def get(self, row, col):
        return self.cells.get((row, col))

    def row(self, row):
        return [self.cells.get((row, c)) for c in range(1, self.max_col + 1)]


def decode(data, encoding=None):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    if encoding and encoding.lower() in ("latin-1", "latin1", "iso-8859-1", "cp1252"):
        return data.decode("cp1252" if encoding.lower() == "cp1252" else "latin-1")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def guess_delimiter(text):
    lines = [line for line in re.split(r"\r\n|\r|\n", text[:200000]) if line.strip()][:40]
    best, best_score = ",", -1
    for candidate in (",", ";", "\t", "|"):
        counts = [line.count(candidate) for line in lines]
        score = sorted(counts)[len(counts) // 2] if counts else 0
        if score > best_score:
            best, best_score = candidate, score
    return best


def read_csv(path, delimiter=None, encoding=None):
    with open(path, "rb") as stream:
        text = decode(stream.read(), encoding)
    text = text.replace("\x00", "")
    sep = DELIMITERS.get(delimiter, delimiter) if delimiter and delimiter != "auto" else guess_delimiter(text)
    cells = {}
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=sep, quotechar='"',
                        skipinitialspace=(sep == " "))
    line = 1
    try:
        for record in reader:
            for c, value in enumerate(record, start=1):
                if value != "":
                    cells[(line, c)] = value
            line = reader.line_num + 1
    except csv.Error:
        pass  # a cut record: what was read stands
    return {"": Grid("", cells)}


def _text_of(element):
    """The text of a shared string or an inline string: its <t>, or its runs' <t>s."""
    return "".join(t.text or "" for t in element.iter(f"{{{MAIN_NS}}}t"))


def _styles_showing(root, formats):
    """The indexes (as the cells' "s" writes them) of the cell formats whose number format is
    one of `formats`."""
    out = set()
    xfs = root.find(f"{{{MAIN_NS}}}cellXfs")
    for index, xf in enumerate(xfs.iter(f"{{{MAIN_NS}}}xf") if xfs is not None else ()):
        try:
            if int(xf.get("numFmtId", "0")) in formats:
                out.add(str(index))
        except ValueError:
            pass
    return out


def _percent_styles(styles):
    """The indexes of the cell formats whose number format shows a percentage: the built-in 9
    and 10 ("0%", "0.00%"), or a format code with a % outside its quoted texts and escapes."""
    if not styles:
        return set()
    root = ET.fromstring(styles)
    percent_formats = {9, 10}
    for fmt in root.iter(f"{{{MAIN_NS}}}numFmt"):
        code = re.sub(r'"[^"]*"|\\.', "", fmt.get("formatCode", ""))
        if "%" in code:
            try:
                percent_formats.add(int(fmt.get("numFmtId")))
            except (TypeError, ValueError):
                pass
    return _styles_showing(root, percent_formats)


def _clock_styles(styles):
    """The indexes of the cell formats that show a time of day alone: the built-in 18 to 21 and
    45 ("h:mm AM/PM" ... "mm:ss"), or a format code that writes hours or seconds and neither a
    year nor a day, outside its quoted texts and escapes and not as an elapsed time ("[h]")."""
    if not styles:
        return set()
    root = ET.fromstring(styles)
    clock_formats = {18, 19, 20, 21, 45}
    for fmt in root.iter(f"{{{MAIN_NS}}}numFmt"):
        code = re.sub(r'"[^"]*"|\\.', "", fmt.get("formatCode", "")).split(";")[0]
        if re.search(r"\[(h|hh|m|mm|s|ss)\]", code, re.I):
            continue
        code = re.sub(r"\[[^\]]*\]", "", code).lower()
        if re.search(r"[hs]", code) and not re.search(r"[yd]", code):
            try:
                clock_formats.add(int(fmt.get("numFmtId")))
            except (TypeError, ValueError):
                pass
        elif fmt.get("numFmtId", "").isdigit():
            clock_formats.discard(int(fmt.get("numFmtId")))
    return _styles_showing(root, clock_formats)


def read_xlsx(path, sheet_names=None):
    grids = {}
    with zipfile.ZipFile(path) as package:
        names = set(package.namelist())

        def part(name):
            name = name.lstrip("/")
            return package.read(name) if name in names else None

        workbook = ET.fromstring(part("xl/workbook.xml"))
        rels = ET.fromstring(part("xl/_rels/workbook.xml.rels"))
        targets = {}
        styles_part = None
        for rel in rels.iter(f"{{{PKG_REL_NS}}}Relationship"):
            target = rel.get("Target")
            targets[rel.get("Id")] = target.lstrip("/") if target.startswith("/") else posixpath.normpath(
                posixpath.join("xl", target))
            if rel.get("Type", "").endswith("/styles"):
                styles_part = targets[rel.get("Id")]
        percent_styles = _percent_styles(part(styles_part) if styles_part else None)
        # A number a time-of-day format shows is that time: a fraction of a day, below 1.
        clock_styles = _clock_styles(part(styles_part) if styles_part else None)
        shared = []
        strings = part("xl/sharedStrings.xml")
        if strings:
            for si in ET.fromstring(strings).iter(f"{{{MAIN_NS}}}si"):
                # Phonetic runs (<rPh>) are no part of the text.
                for ph in list(si.iter(f"{{{MAIN_NS}}}rPh")):
                    ph.clear()
                shared.append(_text_of(si))
        for sheet in workbook.iter(f"{{{MAIN_NS}}}sheet"):
            name = sheet.get("name")
            if sheet_names is not None and name not in sheet_names:
                continue
            target = targets.get(sheet.get(f"{{{REL_NS}}}id"))
            data = part(target) if target else None
            cells = {}
            percent = set()
            clock = set()
            if data:
                row_number = 0
                for _, element in ET.iterparse(io.BytesIO(data), events=("end",)):
                    tag = element.tag.rsplit("}", 1)[-1]
                    if tag == "row":
                        element.clear()
                        continue
                    if tag != "c":
                        continue
                    ref = element.get("r")
                    if ref:
                        m = re.match(r"([A-Z]+)(\d+)", ref)
                        col, row_number = column_number(m.group(1)), int(m.group(2))
                    else:  # a cell without its reference follows the one before
                        col = max((c for r, c in cells if r == row_number), default=0) + 1
                    kind = element.get("t", "n")
                    v = element.find(f"{{{MAIN_NS}}}v")
                    value = None
                    if kind == "s" and v is not None and v.text is not None:
                        value = shared[int(v.text)]
                    elif kind == "inlineStr":
                        is_ = element.find(f"{{{MAIN_NS}}}is")
                        value = _text_of(is_) if is_ is not None else None
                    elif kind in ("str", "e") and v is not None:
                        value = v.text
                    elif kind == "b" and v is not None:
                        value = "TRUE" if v.text == "1" else "FALSE"
                    elif v is not None and v.text is not None:
                        try:
                            value = float(v.text)
                        except ValueError:
                            value = v.text
                    if value is not None and value != "":
                        cells[(row_number, col)] = value
                        if isinstance(value, float) and element.get("s") in percent_styles:
                            percent.add((row_number, col))
                        if isinstance(value, float) and 0 <= value < 1 and element.get("s") in clock_styles:
                            clock.add((row_number, col))
                    element.clear()
            grids[name] = Grid(name, cells, sheet.get("state", "visible"), frozenset(percent), frozenset(clock))
    return grids


def read_file(path, delimiter=None, encoding=None, sheet_names=None):
    if path.lower().endswith((".xlsx", ".xlsm")):
        return read_xlsx(path, sheet_names)
    return read_csv(path, delimiter, encoding)


def parse_range(text, columns=False):
    """'1-5, 8' -> [1, 2, 3, 4, 5, 8]; columns: letters too ('C-G')."""
    out = []
    for part in re.split(r"[,\s]+", text.strip()):
        if not part:
            continue
        if "-" in part:
            a, b = part.split("-", 1)
            a, b = (column_number(a), column_number(b)) if columns else (int(a), int(b))
            out.extend(range(a, b + 1))
        else:
            out.append(column_number(part) if columns else int(part))
    return out


def shown(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(int(value)) if value.is_integer() and abs(value) < 1e15 else repr(value)
    return str(value).replace("\t", "\\t").replace("\n", "\\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--sheets", action="store_true")
    parser.add_argument("--sheet")
    parser.add_argument("--rows", default="1-20")
    parser.add_argument("--cols")
    parser.add_argument("--delimiter")
    parser.add_argument("--encoding")
    args = parser.parse_args()
    grids = read_file(args.file, args.delimiter, args.encoding)
    if args.sheets:
        for name, grid in grids.items():
            print(f"{name!r}\t{grid.max_row} rows\t{grid.max_col} columns\t{grid.state}")
        return 0
    grid = grids[args.sheet] if args.sheet is not None else next(iter(grids.values()))
    cols = parse_range(args.cols, columns=True) if args.cols else list(range(1, grid.max_col + 1))
    rows = parse_range(args.rows.replace("end", str(grid.max_row)))
    print("row\t" + "\t".join(column_letters(c) for c in cols))
    for r in rows:
        if r > grid.max_row:
            break
        print(f"{r}\t" + "\t".join(shown(grid.get(r, c)) for c in cols))
    return 0


if __name__ == "__main__":
    sys.exit(main())
