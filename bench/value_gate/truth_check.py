#!/usr/bin/env python3
"""The value gate against the column truth: what each road stored of a file, judged by what the
file holds (bench/value_gate/truth/README.md), not by what an earlier build stored.

usage: truth_check.py FACTS.tsv --truth DIR [--truth DIR ...] --files DIR [--files DIR ...]
                      [--base FACTS.tsv] [--known FILE [--write-known]] [--details FILE] [--only NAME ...]

For each file that has a truth and facts, and each road that read it, the file's own cells
(bench/value_gate/sources.py) are lined up with the samples the road stored: a row's sample is the
one that holds the most of its numbers, in the order of the rows (a 0 counts only under its own
variable); a row its numbers do not find (its figures all 0, or none stored) is found by its name.
Where the truth names the analyses (`named`: a turned block's column headers), each first takes the
one sample of its name that holds its figures. A long table's analysis (the distinct values of its
sample columns, a site and date where no column names the sample) is found by its name, else by its
figures; each of its parameters in each fraction is a column, each line judged in its own unit.
Then it counts
  - analyses: the truth's analyses, those a sample stands for ("taken"), and those none does ("lost");
  - rows that are no analyses but became samples ("not analyses"), and samples that stand for no
    row of the file at all ("from nowhere");
  - columns, over the analyses taken: "right" where the truth's variable holds the cell's value in
    the unit the variable is stored in; "wrong" where another variable holds it (a column read as
    another variable, or a column that is no chemistry stored as one); "unread" where no variable
    does (kept under its own header, or not kept), and whether a warning of the dataset names it.
With --base, the same for an earlier build's facts, compared column by column and row by row: a
column right there and not here (unread, or read as another variable), a column no chemistry or
unread there and read as another variable here, an analysis taken there and lost here, a row that
is no analysis imported here and not there, more samples from nowhere.

--known names the list of what is still read wrong (bench/value_gate/known_wrong.txt,
bench/value_gate/known.py): a column it holds read wrong passes, one it holds read right now is
reported, to be taken out. --write-known writes its column entries from the columns read wrong now.

Exits 1 when a column is read as another variable (or stored as written under a variable of
another unit) and the list does not hold it, or (with --base) when something right in the base is
no more.
"""

import argparse
import bisect
import collections
import concurrent.futures
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import known as known_list  # noqa: E402
import losses  # noqa: E402
import sources  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Chemistry: the masses, charges and units by which a cell's figure becomes the stored value.

ATOMIC_WEIGHTS = {
    "H": 1.008, "He": 4.0026, "Li": 6.94, "Be": 9.0122, "B": 10.81, "C": 12.011, "N": 14.007, "O": 15.999,
    "F": 18.998, "Ne": 20.180, "Na": 22.990, "Mg": 24.305, "Al": 26.982, "Si": 28.085, "P": 30.974,
    "S": 32.06, "Cl": 35.45, "Ar": 39.948, "K": 39.098, "Ca": 40.078, "Sc": 44.956, "Ti": 47.867,
    "V": 50.942, "Cr": 51.996, "Mn": 54.938, "Fe": 55.845, "Co": 58.933, "Ni": 58.693, "Cu": 63.546,
    "Zn": 65.38, "Ga": 69.723, "Ge": 72.630, "As": 74.922, "Se": 78.971, "Br": 79.904, "Kr": 83.798,
    "Rb": 85.468, "Sr": 87.62, "Y": 88.906, "Zr": 91.224, "Nb": 92.906, "Mo": 95.95, "Tc": 98.0,
    "Ru": 101.07, "Rh": 102.91, "Pd": 106.42, "Ag": 107.87, "Cd": 112.41, "In": 114.82, "Sn": 118.71,
    "Sb": 121.76, "Te": 127.60, "I": 126.90, "Xe": 131.29, "Cs": 132.91, "Ba": 137.33, "La": 138.91,
    "Ce": 140.12, "Pr": 140.91, "Nd": 144.24, "Pm": 145.0, "Sm": 150.36, "Eu": 151.96, "Gd": 157.25,
    "Tb": 158.93, "Dy": 162.50, "Ho": 164.93, "Er": 167.26, "Tm": 168.93, "Yb": 173.05, "Lu": 174.97,
    "Hf": 178.49, "Ta": 180.95, "W": 183.84, "Re": 186.21, "Os": 190.23, "Ir": 192.22, "Pt": 195.08,
    "Au": 196.97, "Hg": 200.59, "Tl": 204.38, "Pb": 207.2, "Bi": 208.98, "Po": 209.0, "At": 210.0,
    "Rn": 222.0, "Fr": 223.0, "Ra": 226.0, "Ac": 227.0, "Th": 232.04, "Pa": 231.04, "U": 238.03,
}
ELEMENTS = set(ATOMIC_WEIGHTS)
# The charge of an ion a water's table gives in equivalents.
CHARGES = {"Ca": 2, "Mg": 2, "Na": 1, "K": 1, "Cl": 1, "SO4": 2, "HCO3": 1, "CO3": 2, "NO3": 1, "NO2": 1,
           "F-": 1, "F": 1, "NH4": 1, "PO4": 3, "Sr": 2, "Ba": 2, "Li": 1, "Mn": 2, "Fe": 2, "Br": 1, "Al": 3,
           "H": 1, "OH": 1}
# The species the amount of an ion may be given as: (the ion, the basis) -> ions of the
# variable one of the basis stands for.
BASES = {("HCO3", "CaCO3"): 2.0, ("CO3", "CaCO3"): 1.0, ("Ca", "CaCO3"): 1.0, ("Mg", "CaCO3"): 1.0,
         ("NO3", "N"): 1.0, ("NO2", "N"): 1.0, ("NH4", "N"): 1.0, ("PO4", "P"): 1.0, ("SO4", "S"): 1.0,
         ("HCO3", "HCO3"): 1.0, ("CO3", "CO3"): 1.0, ("OH", "CaCO3"): 2.0, ("SiO2", "Si"): 1.0, ("Si", "SiO2"): 1.0}
WATER_IONS = {"HCO3", "CO3", "SO4", "NO3", "NO2", "NH4", "PO4", "Cl", "F-", "Br", "OH"}
# Numbers derived from an analysis under names of their own: a column that gives one is no
# column read as another variable.
DERIVED = {"Mg#", "Fe#"}
# Stored under another key by the import's convention: a table's only iron column.
LONE_IRON = {"FeOT": "FeO", "Fe2O3T": "Fe2O3"}


BELOW_LIMIT = re.compile(r"^\s*<\s*([0-9]+(?:[.,][0-9]+)?)\s*$")


def listed(items, most):
    """The first `most` of the items, joined, with an ellipsis where some were left off."""
    items = list(items)
    return ", ".join(items[:most]) + (" …" if len(items) > most else "")


def formula_mass(formula):
    formula = {"F-": "F", "FeOT": "FeO", "Fe2O3T": "Fe2O3"}.get(formula, formula)
    mass, found = 0.0, False
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        if symbol not in ATOMIC_WEIGHTS:
            return None
        mass += ATOMIC_WEIGHTS[symbol] * (int(count) if count else 1)
        found = True
    return mass if found else None


def is_oxide(var):
    return bool(re.fullmatch(r"(?:[A-Z][a-z]?\d*)+O\d*T?", var)) and var not in WATER_IONS or \
        var in ("LOI", "H2O", "H2O+", "H2O-", "CO2", "SO3")


def is_chemistry_key(key):
    """Whether a stored key names an element, an oxide or an ion (a variable a diagram reads)."""
    key = key.strip()
    if key in ELEMENTS or key in WATER_IONS or key in ("FeOT", "Fe2O3T", "LOI"):
        return True
    return bool(re.fullmatch(r"(?:[A-Z][a-z]?\d*){1,3}O\d*T?", key)) and all(
        s in ELEMENTS for s in re.findall(r"[A-Z][a-z]?", key))


MASS_UNITS = {"wt%": 1e4, "%": 1e4, "ppm": 1.0, "mg/kg": 1.0, "ug/g": 1.0, "g/t": 1.0, "ppb": 1e-3,
              "ug/kg": 1e-3, "ng/g": 1e-3, "ppt": 1e-6, "ng/kg": 1e-6, "pg/g": 1e-6, "fraction": 1e6,
              "g/kg": 1e3, "mg/g": 1e3}
# Per-litre units of a water, as mg/L; "ppm" and "ppb" of a water are its mg/L and ug/L.
VOLUME_UNITS = {"mg/L": 1.0, "ug/L": 1e-3, "ng/L": 1e-6, "g/L": 1e3, "ppm": 1.0, "ppb": 1e-3, "mg/kg": 1.0,
                "ug/g": 1.0, "ppt": 1e-6, "ug/kg": 1e-3}
MOLAR_UNITS = {"mol/L": 1e3, "mmol/L": 1.0, "umol/L": 1e-3, "nmol/L": 1e-6, "mmol/kg": 1.0, "umol/kg": 1e-3,
               "mM": 1.0, "uM": 1e-3, "nM": 1e-6, "M": 1e3}
EQUIVALENT_UNITS = {"eq/L": 1e3, "meq/L": 1.0, "ueq/L": 1e-3, "meq/kg": 1.0}


def unit_key(unit):
    u = unit.strip().replace("µ", "u").replace("μ", "u")
    low = u.lower()
    for table in (MASS_UNITS, VOLUME_UNITS, MOLAR_UNITS, EQUIVALENT_UNITS):
        for name in table:
            if name.lower() == low and not (name in ("mM", "uM", "nM", "M") and u != name):
                return name
    return {"wt.%": "wt%", "weight%": "wt%", "mg/l": "mg/L", "mmol/l": "mmol/L"}.get(low, u)


class Truth:
    """What a column is: ('var', VAR, unit, basis), ('name',), ('text', why), ('coord', which),
    ('other', what), ('skip', why)."""

    def __init__(self, text):
        self.text = text.strip()
        words = self.text.split(None, 1)
        head = words[0] if words else ""
        if head in ("name", "text", "coord", "other", "skip"):
            self.kind, self.what = head, (words[1] if len(words) > 1 else "")
            self.var = self.unit = self.basis = None
            return
        self.kind = "var"
        m = re.fullmatch(r"(\S+)\s+(.+?)(?:\s+as\s+(\S+))?", self.text)
        if not m:
            raise ValueError(f"a truth names a variable and its unit: {text!r}")
        self.var, self.unit, self.basis = m.group(1), unit_key(m.group(2)), m.group(3)
        self.what = ""


def stored_factor(truth, kind):
    """How a figure of the column becomes the stored value of its variable (None: unknown), and
    whether the factor is exact (a power of ten) or rests on atomic weights."""
    var, unit, basis = truth.var, truth.unit, truth.basis
    water = kind == "water"
    mass = formula_mass(var)
    factor, exact = 1.0, True
    if basis:
        ions = BASES.get((var, basis))
        basis_mass = formula_mass(basis)
        if ions is None or mass is None or basis_mass is None:
            return None, False
        factor, exact = ions * mass / basis_mass, False
    if unit in EQUIVALENT_UNITS:
        charge = CHARGES.get(var)
        if charge is None or mass is None:
            return None, False
        return factor * EQUIVALENT_UNITS[unit] * mass / charge, False
    if unit in MOLAR_UNITS:
        if mass is None:
            return None, False
        return factor * MOLAR_UNITS[unit] * mass, False
    if unit in ("mg/L", "ug/L", "ng/L", "g/L"):
        # Per litre, whatever the table: stored in mg/L.
        return factor * VOLUME_UNITS[unit], exact
    if water and (var in WATER_IONS or not is_oxide(var) or var == "SiO2"):
        if unit in VOLUME_UNITS:
            return factor * VOLUME_UNITS[unit], exact
        if unit in ("wt%", "%"):
            return None, False
        return (factor, exact) if unit in ("", "-") else (None, False)
    if unit not in MASS_UNITS:
        return None, False
    in_ppm = MASS_UNITS[unit]
    if is_oxide(var):
        return factor * in_ppm / 1e4, exact
    return factor * in_ppm, exact


# ---------------------------------------------------------------------------------------------
# The truth files.

class Table:
    def __init__(self, label):
        self.label = label
        self.sheet = None
        self.none = None
        self.orientation = "rows"
        self.header = []
        self.analyses = []
        self.rows = []  # the records the table spans, where it ends before the sheet does
        self.kind = None
        self.columns = []  # (place or None, header text, Truth)
        self.layout = "wide"
        self.sample = []
        self.parameter = self.value = self.unit = self.fraction = None
        self.params = {}  # (parameter text, fraction or None) -> Truth
        self.named = []  # the analyses by the text of their name cell
        self.missing = set()  # figures the table writes for "not measured" ("-1", "0")
        self.limit = None  # (column, {codes}): a long table's lines whose cell there gives a limit


class FileTruth:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.delimiter = None
        self.encoding = None
        self.decimal = "."
        self.kind = "rock"
        self.tables = []
        self.roads = []
        self.problems = []
        table = None
        with open(path, encoding="utf-8") as stream:
            for number, raw in enumerate(stream, start=1):
                line = raw.rstrip("\n").rstrip("\r")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                fields = line.split("\t")
                key = fields[0].strip().lower()
                rest = [f.strip() for f in fields[1:]]
                value = rest[0] if rest else ""
                try:
                    if key == "file":
                        self.name = value
                    elif key == "delimiter":
                        self.delimiter = value
                    elif key == "encoding":
                        self.encoding = value
                    elif key == "decimal":
                        self.decimal = value
                    elif key == "kind" and table is None:
                        self.kind = value
                    elif key == "table":
                        table = Table(value)
                        self.tables.append(table)
                    elif key == "roads":
                        # A difference between roads kept on purpose (bench/value_gate/known.py).
                        if len(rest) < 3 or not rest[2]:
                            raise ValueError("a roads line names the road, the key and why")
                        self.roads.append((rest[0], rest[1], "\t".join(rest[2:])))
                    elif table is None:
                        self.problems.append(f"line {number}: {key!r} before any table")
                    elif key == "kind":
                        table.kind = value
                    elif key == "sheet":
                        # A worksheet's name as written, its spaces too.
                        table.sheet = fields[1] if len(fields) > 1 else ""
                    elif key == "none":
                        table.none = value or "no analyses"
                    elif key == "orientation":
                        table.orientation = value
                    elif key == "layout":
                        table.layout = value
                    elif key == "header":
                        table.header = sources.parse_range(value, columns=table.orientation == "columns")
                    elif key == "analyses":
                        table.analyses = sources.parse_range(value, columns=table.orientation == "columns")
                    elif key == "rows":
                        table.rows = sources.parse_range(value, columns=table.orientation == "columns")
                    elif key == "sample":
                        table.sample = [s.strip() for s in value.split(",") if s.strip()]
                    elif key in ("parameter", "value", "unit", "fraction"):
                        setattr(table, key, value)
                    elif key == "named":
                        table.named = [n.strip() for n in value.split(",") if n.strip()]
                    elif key == "missing":
                        table.missing.update(float(v) for v in value.split(",") if v.strip())
                    elif key == "limit":
                        # "limit <column> <code>[, <code> ...]": a long table's lines whose cell in
                        # that column is one of the codes write a limit, no measured figure.
                        table.limit = (value, {c.strip() for c in rest[1].split(",") if c.strip()})
                    elif key == "param":
                        # "param <text> <truth>", or "param <text> <fraction> <truth>" for the
                        # lines of that fraction alone.
                        if len(rest) >= 3:
                            table.params[(value, rest[1])] = Truth(rest[2])
                        else:
                            table.params[(value, None)] = Truth(rest[1])
                    elif key == "col":
                        place, text = None, value
                        m = re.fullmatch(r"@([A-Za-z]+|\d+)(?:\s+(.*))?", value)
                        if m:
                            place = sources.column_number(m.group(1)) if not m.group(1).isdigit() \
                                else int(m.group(1))
                            text = m.group(2) or ""
                        table.columns.append((place, text, Truth(rest[1])))
                    else:
                        self.problems.append(f"line {number}: unknown key {key!r}")
                except (ValueError, IndexError) as error:
                    self.problems.append(f"line {number}: {error}")
        if self.name is None:
            self.name = os.path.basename(path)[:-len(".truth")]


# ---------------------------------------------------------------------------------------------
# The facts a build stored.

class Road:
    def __init__(self):
        self.datasets = []  # (dataset label, [samples], [warnings])
        self.error = None
        self.variables = set()  # the keys the import reads as a variable it knows


def read_facts(lines):
    roads = collections.defaultdict(Road)
    current = None
    for raw in lines:
        fields = raw.rstrip("\n").split("\t")
        kind = fields[0]
        if len(fields) < 3:
            continue
        road = roads[(fields[1], fields[2])]
        if kind == "D" and len(fields) == 6:
            road.datasets.append((fields[3], [], []))
        elif kind == "W" and len(fields) == 5 and road.datasets:
            road.datasets[-1][2].append(fields[4])
        elif kind == "N" and len(fields) == 5 and road.datasets:
            current = {"name": fields[4], "dataset": fields[3], "values": {}, "texts": {}}
            road.datasets[-1][1].append(current)
        elif kind == "V" and len(fields) == 7 and current is not None:
            current["values"][fields[5]] = float(fields[6])
        elif kind == "T" and len(fields) == 7 and current is not None:
            current["texts"][fields[5]] = fields[6]
        elif kind == "E" and len(fields) >= 4:
            road.error = "\t".join(fields[3:])
        elif kind == "K" and len(fields) == 7 and fields[5] == "variable":
            road.variables.add(fields[4])
    return roads


# ---------------------------------------------------------------------------------------------
# Judging.

NUMBER = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")


def number_of(cell, decimal="."):
    if cell is None:
        return None
    if isinstance(cell, float):
        return cell if math.isfinite(cell) else None
    text = str(cell).strip().replace("\u2212", "-").replace("\u2013", "-")
    if decimal == ",":
        text = text.replace(".", "").replace(",", ".") if re.fullmatch(r"[+-]?\d{1,3}(\.\d{3})+(,\d+)?", text) \
            else text.replace(",", ".")
    if NUMBER.fullmatch(text):
        value = float(text)
        return value if math.isfinite(value) else None
    return None


def holders_of(sample, targets):
    """The keys of a sample whose value is one of the targets (within the looser tolerance)."""
    ordered = sample.get("ordered")
    if ordered is None:
        ordered = sample["ordered"] = sorted((v, k) for k, v in sample["values"].items())
    found = []
    for t in targets:
        tol = 6e-3 * abs(t)
        i = bisect.bisect_left(ordered, (t - tol, ""))
        while i < len(ordered) and ordered[i][0] <= t + tol:
            if close(ordered[i][0], t, False) and ordered[i][1] not in found:
                found.append(ordered[i][1])
            i += 1
    return found


def value_key(value):
    return f"{value:.9g}"


def close(a, b, exact=True):
    if a == b:
        return True
    scale = max(abs(a), abs(b))
    return abs(a - b) <= (1e-7 if exact else 6e-3) * scale


class TableView:
    """A table's cells as records: orientation columns reads the grid turned."""

    def __init__(self, grid, table):
        self.grid = grid
        self.turned = table.orientation == "columns"
        self.limit = grid.max_col if self.turned else grid.max_row
        self.width = grid.max_row if self.turned else grid.max_col

    def cell(self, record, field):
        return self.grid.get(field, record) if self.turned else self.grid.get(record, field)

    def shown_as_clock(self, record, field):
        """Whether the cell is a fraction of a day a time-of-day format shows as that time."""
        clock = getattr(self.grid, "clock", ())
        return ((field, record) if self.turned else (record, field)) in clock

    def shown_as_percent(self, record, field):
        """Whether the cell's percent format shows it a hundred times its value."""
        percent = getattr(self.grid, "percent", ())
        return ((field, record) if self.turned else (record, field)) in percent


def place_columns(view, table):
    """Each truth column's place (its column, or its row when turned)."""
    header_rows = table.header or [1]
    texts = collections.defaultdict(list)
    for field in range(1, view.width + 1):
        for h in header_rows:
            cell = view.cell(h, field)
            if cell is not None and str(cell).strip():
                text = sources.shown(cell).strip()
                texts[text].append(field)
                texts[re.sub(r"\s+", " ", text)].append(field)
    placed, problems, used = [], [], collections.Counter()
    for place, text, truth in table.columns:
        if place is None:
            fields = sorted(set(texts.get(text, []) or texts.get(re.sub(r"\s+", " ", text), [])))
            if not fields:
                problems.append(f"no column headed {text!r}")
                continue
            place = fields[min(used[text], len(fields) - 1)]
            used[text] += 1
        placed.append((place, text or f"@{place}", truth))
    return placed, problems


def records_of(view, table, truth_file):
    """Every record of the table's span, with its numbers: (record, is analysis, cells) where cells
    are (place, raw, expected, exact) for the numeric cells."""
    start = (max(table.header) + 1) if table.header else 1
    analyses = set(table.analyses)
    end = max([view.limit] + list(analyses))
    if table.rows:
        start, end = min(table.rows), max(list(table.rows) + list(analyses))
    return start, end, analyses


def judge_table(truth_file, table, grid, road_samples, warnings, variables=frozenset(), shared=False,
                claimed=frozenset(), neighbours=()):
    """The counts of one table on one road. `shared`: another table of the truth lies over the same
    rows of the sheet (analytical routines side by side, two blocks of one turned sheet): a record's
    evidence is then only its figures under this table's own columns, since the other table's
    figures in the same row belong to another analysis; `claimed`, the samples such a table judged
    before took, which stand for none of this table's records (one sample holding two routines is
    one analysis, the other lost). `neighbours`: those other tables, whose cells in a record's row
    are traced as another analysis's figures where a base stored them in this one's sample."""
    view = TableView(grid, table)
    kind = table.kind or truth_file.kind
    result = collections.Counter()
    details = []
    placed, problems = place_columns(view, table)
    for p in problems:
        details.append(f"truth: {p}")
    by_place = {place: (text, truth) for place, text, truth in placed}
    factors = {}
    for place, text, truth in placed:
        if truth.kind == "var":
            factors[place] = stored_factor(truth, kind)
            if factors[place][0] is None:
                details.append(f"truth: no factor known for {text!r} ({truth.text})")
    # A shared table's neighbours' columns, by place: a cell of theirs in this table's record is
    # another analysis's figure, no cell of this one.
    foreign = {}
    for other in neighbours:
        other_placed, _ = place_columns(view, other)
        for place, text, truth in other_placed:
            if place not in by_place and place not in foreign:
                factor = stored_factor(truth, other.kind or truth_file.kind) if truth.kind == "var" else (None, True)
                foreign[place] = (f"{text} ({other.label})", truth, factor)
    start, end, analyses = records_of(view, table, truth_file)
    # The analyses the truth names by the text of their name cell (a turned block's column
    # headers): each must name one record of the table.
    name_places = [place for place, _, truth in placed if truth.kind == "name"]
    record_names = {}  # each record's name, where the truth names the analyses
    named_records = {}
    if table.named:
        if not name_places:
            details.append("truth: analyses named, but no column is the name")
        else:
            where = collections.defaultdict(list)
            for record in range(start, view.limit + 1):
                cell = view.cell(record, name_places[0])
                if cell is not None and sources.shown(cell).strip():
                    record_names[record] = sources.shown(cell).strip()
                    where[record_names[record]].append(record)
            for name in table.named:
                found = where.get(name, [])
                if len(found) != 1:
                    what = "column" if view.turned else "row"
                    details.append(f"truth: {len(found) or 'no'} {what}{'s' if found else ''} named {name!r}")
                if found:
                    named_records[found[0]] = name
            analyses = analyses | set(named_records)
            end = max([end] + list(named_records))
    records = []
    foreign_cells = collections.defaultdict(list)  # record: (text, truth, figure, expected, exact)
    codes = []  # (record, field, figure, its reading in the stored unit): "not measured" codes
    # (record, field, figure, its reading, exact): a cell below a limit ("<0.05"), the figures an
    # import may store for it (the limit, half of it), only to trace where a base's value came from.
    below_limits = []
    for record in range(start, end + 1):
        cells = []
        has_any = False
        for field in range(1, view.width + 1):
            if shared and field not in by_place:
                if field in foreign:
                    value = number_of(view.cell(record, field), truth_file.decimal)
                    if value is not None:
                        text, truth, (factor, exact) = foreign[field]
                        foreign_cells[record].append((text, truth, value,
                                                      value * factor if factor is not None else None, exact))
                continue
            raw_cell = view.cell(record, field)
            if raw_cell is None or str(raw_cell).strip() == "":
                continue
            has_any = True
            value = number_of(raw_cell, truth_file.decimal)
            if value is None:
                limit = BELOW_LIMIT.match(str(raw_cell))
                text = limit.group(1) if limit else None
                limit = number_of(text, truth_file.decimal) if limit else None
                # "<0,1" in a file that writes its figures with points: a comma after a
                # lone 0 groups no thousands, so it is the decimal mark.
                if limit is None and text is not None and re.fullmatch(r"0,\d+", text.strip()):
                    limit = number_of(text.strip(), ",")
                if limit is not None:
                    factor, exact = factors.get(field, (None, True))
                    for figure in (limit, limit / 2):
                        below_limits.append((record, field, figure, figure * factor if factor is not None else None,
                                             exact))
                continue
            factor, exact = factors.get(field, (None, True))
            expected = value * factor if factor is not None else None
            if value in table.missing:
                codes.append((record, field, value, expected))
                continue
            cells.append((field, value, expected, exact))
        # A row the truth names an analysis is one, its figures 0 or not: a table that writes 0
        # for "not measured" says so (missing 0), and its rows of codes are then none.
        is_analysis = record in analyses
        if has_any or record in analyses:
            records.append((record, is_analysis, cells))
    # The samples, their numbers indexed. A row's sample is most often the one after the sample
    # of the row before; only where it is not are the samples searched by the row's numbers.
    samples = road_samples
    index = collections.defaultdict(list)
    value_sets = []
    for s, sample in enumerate(samples):
        keys = {value_key(v) for v in sample["values"].values()}
        for field in ("latitude", "longitude", "elevation"):
            if field in sample["texts"]:
                try:
                    keys.add(value_key(float(sample["texts"][field])))
                except ValueError:
                    pass
        value_sets.append(keys)
        for k in keys:
            index[k].append(s)
    crowded = 30
    # A row whose figures find no sample (all 0, or none the road stored) is found by its name.
    by_name = collections.defaultdict(list)
    for s, sample in enumerate(samples):
        by_name[sample["name"].strip()].append(s)

    def evidence(cells, record):
        """A record's figures as keys a sample may hold, the variables of its zeros, and how many
        of them a sample must hold to be the record's. A figure a percent format shows (0.0372 as
        3.72%) may be stored as it is shown."""
        cell_keys = []
        zeros = []  # a 0 is evidence only under its own variable: many a sample holds a 0
        for field, value, expected, _ in cells:
            if value == 0:
                truth = by_place.get(field, (None, None))[1]
                if truth is not None and truth.kind == "var":
                    zeros.append(truth.var)
                continue
            # A time of day is stored as its text ("08:40:00"): no figure a sample holds.
            if view.shown_as_clock(record, field):
                continue
            keys = {value_key(value)}
            if expected is not None:
                keys.add(value_key(expected))
            if view.shown_as_percent(record, field):
                keys.add(value_key(value * 100))
            cell_keys.append(keys)
        # A row of zeros alone is found only by a sample that holds each of them.
        need = max(1, math.ceil(0.5 * (len(cell_keys) + len(zeros)))) if cell_keys else len(zeros)
        return cell_keys, zeros, need

    def score_of(s, cell_keys, zeros):
        held = value_sets[s]
        values = samples[s]["values"]
        return sum(1 for keys in cell_keys if not keys.isdisjoint(held)) + \
            sum(1 for var in zeros if values.get(var) == 0)

    matched = {}
    taken = set(claimed)
    # Where the truth names the analyses, each record first takes the one sample of its name that
    # holds its figures, before any record is searched by figures: so that a record no sample
    # stands for takes no sample of another record's name (a replicate lost and its mean kept,
    # which gives the same figures where the other replicate is blank).
    for record, is_analysis, cells in [r for r in records if r[1]] + [r for r in records if not r[1]]:
        namesakes = [s for s in by_name.get(record_names.get(record), ()) if s not in taken] \
            if record in record_names else []
        if len(namesakes) != 1:
            continue
        cell_keys, zeros, need = evidence(cells, record)
        if not (cell_keys or zeros) or score_of(namesakes[0], cell_keys, zeros) >= need:
            matched[record] = namesakes[0]
            taken.add(namesakes[0])
    # The analyses claim their samples first, so that a row that is none (a limit, a blank)
    # whose figures a sample shares takes no analysis's sample from it.
    ordered = [r for r in records if r[1]] + [None] + [r for r in records if not r[1]]
    last = -1
    placed_records = None  # in the second pass: the records matched, in file order
    for entry in ordered:
        if entry is None:
            placed_records = sorted(matched)
            continue
        record, is_analysis, cells = entry
        if record in matched:
            last = matched[record]
            continue
        if placed_records is not None:
            # Such a row's sample most often follows the sample of the row above it.
            at = bisect.bisect_left(placed_records, record)
            last = matched[placed_records[at - 1]] if at > 0 else -1
        cell_keys, zeros, need = evidence(cells, record)

        def score(s):
            return score_of(s, cell_keys, zeros)

        # Of the few samples after the last one placed, the one that holds most of the record's
        # figures: a reference material's preferred values beside the laboratory's mean of them
        # share most figures to four digits, and the record is the one that shares them all.
        chosen = None
        best = -1
        for s in (range(last + 1, min(last + 4, len(samples))) if cell_keys or zeros else ()):
            if s not in taken:
                found = score(s)
                if found >= need and found > best:
                    chosen, best = s, found
        if chosen is None and cell_keys:
            counts = collections.Counter()
            for keys in cell_keys:
                hits = set()
                for k in keys:
                    found = index.get(k, ())
                    if len(found) <= crowded:
                        hits.update(found)
                for s in hits:
                    if s not in taken:
                        counts[s] += 1
            if counts:
                best = max(counts.values())
                candidates = [s for s, c in counts.items() if c == best]
                after = [s for s in candidates if s > last]
                s = min(after) if after else min(candidates)
                if score(s) >= need:
                    chosen = s
        if chosen is None and name_places:
            name = sources.shown(view.cell(record, name_places[0])).strip()
            candidates = [s for s in by_name.get(name, ()) if s not in taken] if name else []
            after = [s for s in candidates if s > last]
            chosen = after[0] if after else (candidates[0] if candidates else None)
        if chosen is None:
            continue
        matched[record] = chosen
        taken.add(chosen)
        last = chosen
        if placed_records is not None:
            bisect.insort(placed_records, record)
    # Each sample of the table is marked judged, and each sample a row found with that row and
    # its cells, codes among them: what judges the losses against a base (bench/value_gate/losses.py).
    codes_of = collections.defaultdict(list)
    for record, field, value, expected in codes:
        codes_of[record].append((field, value, expected, False))
    limits_of = collections.defaultdict(list)
    for record, field, value, expected, exact in below_limits:
        limits_of[record].append((field, value, expected, exact))
    # The headers of the columns the truth names no variable: a sample no row found (its row
    # holds no figure, a blank's times of day alone) loses no variable's value under them.
    no_variable_keys = frozenset(text for _, text, truth in placed if truth.kind != "var")
    for sample in samples:
        sample["judged"] = True
        sample["no_variable_keys"] = no_variable_keys
    for record, is_analysis, cells in records:
        if record not in matched:
            continue
        sample = samples[matched[record]]
        if "row" in sample:
            continue
        origins = []
        for group, is_code in ((cells, False), (codes_of.get(record, ()), True), (limits_of.get(record, ()), False)):
            for field, value, expected, exact in group:
                text, truth = by_place.get(field, (f"@{field}", None))
                origins.append((text, truth, value, expected, exact, is_code))
        # Another table's figures in the same row: where the base stored one in this sample
        # under a key its cell is not ("La (2)"), it read another analysis into this one.
        for text, truth, value, expected, exact in foreign_cells.get(record, ()):
            origins.append((text, truth, value, expected, exact, "another analysis"))
        sample["row"] = (table.label, record, is_analysis)
        sample["origins"] = origins
    # Analyses and rows.
    n_analyses = sum(1 for _, is_analysis, _ in records if is_analysis)
    result["analyses"] = n_analyses
    result["samples"] = len(samples)
    not_analyses = []
    for record, is_analysis, cells in records:
        if record in matched:
            if is_analysis:
                result["taken"] += 1
            else:
                result["not analyses"] += 1
                first = next((sources.shown(view.cell(record, f)) for f in range(1, view.width + 1)
                              if view.cell(record, f) is not None and number_of(view.cell(record, f)) is None), "")
                place = sources.column_letters(record) if view.turned else f"{record}"
                not_analyses.append(f"{place}{' ' + first[:30] if first else ''}")
    result["lost"] = n_analyses - result["taken"]
    result["from nowhere"] = len(samples) - len(taken)
    result.taken = taken - set(claimed)
    if not_analyses:
        what = "columns" if view.turned else "rows"
        details.append(f"{what} taken as analyses that are none ({len(not_analyses)}): " +
                       listed(not_analyses, 12))
    if result["from nowhere"] and not shared:
        names = [samples[s]["name"] for s in range(len(samples)) if s not in taken]
        details.append(f"samples that stand for no row ({len(names)}): " + listed(names, 8))
    lost = [r for r, a, _ in records if a and r not in matched]
    if lost:
        if view.turned:
            details.append(f"analyses lost ({len(lost)}): columns " +
                           listed((sources.column_letters(r) + (f" {record_names[r]}" if r in record_names else "")
                                   for r in lost), 12))
        else:
            details.append(f"analyses lost ({len(lost)}): rows " + compress(lost))
    # Columns, over the analyses taken.
    iron = ("FeO", "FeOT", "Fe2O3", "Fe2O3T")
    per_column = collections.defaultdict(collections.Counter)
    column_values = collections.defaultdict(list)
    wrong_keys = collections.defaultdict(collections.Counter)
    kept_keys = collections.defaultdict(collections.Counter)
    for record, is_analysis, cells in records:
        if not is_analysis or record not in matched:
            continue
        sample = samples[matched[record]]
        values = sample["values"]
        # A row's only iron figure, a total, is stored as the iron of the sample (FeOT as FeO,
        # Fe2O3T as Fe2O3), as the import has always stored a lone iron column.
        irons = sorted({by_place[f][1].var for f, v, _, _ in cells
                        if f in by_place and by_place[f][1].kind == "var" and by_place[f][1].var in iron and v != 0})
        lone_iron = {irons[0]: LONE_IRON[irons[0]]} if len(irons) == 1 and irons[0] in LONE_IRON else {}
        # Keys whose own column holds a text in this row (a limit, "n.d."): what they store is
        # that text's reading, which may equal another column's figure by chance.
        by_text = {t.var for f, (_, t) in by_place.items()
                   if t.kind == "var" and view.cell(record, f) is not None
                   and str(view.cell(record, f)).strip()
                   and (number_of(view.cell(record, f), truth_file.decimal) is None
                        or number_of(view.cell(record, f), truth_file.decimal) in table.missing)}
        # What the truth says each key of this row should hold.
        owned = collections.defaultdict(list)
        for field, value, expected, exact in cells:
            text, truth = by_place.get(field, (None, None))
            if truth is not None and truth.kind == "var" and expected is not None:
                owned[truth.var].append(expected)
                # Fluoride is the element's column too: "F" holds what "F-" gives.
                if truth.var in ("F-", "F"):
                    owned["F" if truth.var == "F-" else "F-"].append(expected)
                if truth.var in lone_iron:
                    owned[lone_iron[truth.var]].append(expected)
        for field, value, expected, exact in cells:
            if field not in by_place:
                continue
            text, truth = by_place[field]
            if truth.kind in ("skip", "name"):
                continue
            counts = per_column[field]
            counts["numbers"] += 1
            column_values[field].append(value)
            if truth.kind == "var":
                keys = [truth.var] + ([lone_iron[truth.var]] if truth.var in lone_iron else [])
                if expected is not None and any(k in values and close(values[k], expected, exact) for k in keys):
                    counts["right"] += 1
                    continue
            if value == 0:
                counts["zero"] += 1
                # A measured 0 its variable holds no value of is a figure lost, not a 0 read;
                # one kept under the column's own header is unread, as the column's other figures.
                if truth.kind == "var" and not any(k in values for k in keys) and values.get(text) != 0:
                    counts["zero dropped"] += 1
                continue
            if truth.kind == "var" and expected is not None and not close(value, expected, exact) and any(
                    k in values and k in variables and close(values[k], value, True) for k in keys):
                # The variable holds the figure as written, where the unit says another.
                counts["unit"] += 1
                continue
            targets = {value}
            if expected is not None:
                targets.add(expected)
            holders = holders_of(sample, targets)
            # A key the import reads as a variable it knows, or one that names an element, an
            # oxide or an ion other than the column's own header kept as it stands.
            wrong = [k for k in holders if k not in DERIVED and (k in variables or (is_chemistry_key(k) and k != text))
                     and (truth.kind != "var" or k != truth.var) and k not in by_text
                     and not any(close(values[k], o, False) for o in owned.get(k, []))]
            if wrong:
                counts["wrong"] += 1
                for k in wrong:
                    wrong_keys[field][k] += 1
            elif truth.kind == "var":
                counts["unread"] += 1
                for k in holders or ["(not kept)"]:
                    kept_keys[field][k] += 1
    # A code for "not measured" stored as a figure of its variable.
    stored_codes = collections.Counter()
    for record, field, value, expected in codes:
        if record not in matched or field not in by_place or by_place[field][1].kind != "var":
            continue
        held = samples[matched[record]]["values"].get(by_place[field][1].var)
        if held is not None and (close(held, value, True) or (expected is not None and close(held, expected, False))):
            stored_codes[field] += 1
    # Each column's state, by its place, for the comparison with a base and the list of what is
    # still read wrong: "right", "unread", "wrong" (read as another variable, or a code for no
    # value stored as a figure: with the finding), "unit" (stored as written), and "apart" (a
    # column that is no chemistry, stored as no variable).
    states = {}

    def place_of(field):
        return f"@{field}" if view.turned else f"@{sources.column_letters(field)}"

    for field, n in sorted(stored_codes.items()):
        text, truth = by_place[field]
        result["columns wrong"] += 1
        finding = f"the code for no value stored as {truth.var} in {n} analyses"
        details.append(f"WRONG  {text!r} ({truth.text}): {finding}")
        states[place_of(field)] = (text, "wrong", f"{finding} (truth: {truth.text})", f"code {truth.var}")
    for field in sorted(per_column):
        text, truth = by_place[field]
        c = per_column[field]
        judged = c["numbers"] - c["zero"]
        if c["zero dropped"] and c["wrong"] < 3:
            # The column's measured zeros are stored as no value: not read right, whatever its
            # other figures.
            result["columns zeros dropped"] += 1
            finding = f"{c['zero dropped']} measured 0 stored as no value (right in {c['right']} of {c['numbers']})"
            details.append(f"ZEROS  {text!r} ({truth.text}): {finding}")
            states[place_of(field)] = (text, "zeros dropped", finding, "")
            continue
        if judged <= 0:
            continue
        wrong = c["wrong"]
        # A figure another variable holds by chance in a row or two is no reading.
        if c["unit"] and c["unit"] >= 0.5 * judged:
            result["columns wrong unit"] += 1
            finding = f"stored as written under {truth.var} in {c['unit']} of {judged} analyses"
            details.append(f"UNIT   {text!r} ({truth.text}) {finding}")
            states[place_of(field)] = (text, "unit", f"{finding} (truth: {truth.text})", truth.var)
        elif wrong >= 3 and wrong >= 0.2 * judged or wrong >= 1 and wrong == judged and judged <= 2 and \
                all(abs(v) >= 1 or v != round(v, 2) for v in column_values[field]):
            result["columns wrong"] += 1
            keys = ", ".join(f"{k} ({n})" for k, n in wrong_keys[field].most_common(3))
            finding = f"read as {keys} in {wrong} of {judged} analyses"
            details.append(f"WRONG  {text!r} ({truth.text}) {finding}")
            states[place_of(field)] = (text, "wrong", f"{finding} (truth: {truth.text})",
                                      wrong_keys[field].most_common(1)[0][0])
        elif truth.kind == "var":
            if c["right"] >= 0.5 * judged:
                result["columns right"] += 1
                states.setdefault(place_of(field), (text, "right", "", ""))
            else:
                result["columns unread"] += 1
                keys = ", ".join(f"{k}" for k, _ in kept_keys[field].most_common(2))
                named = any(text in w or (truth.var and f"'{truth.var}" in w and text in w) for w in warnings)
                result["unread named" if named else "unread silent"] += 1
                finding = f"right in {c['right']} of {judged}; kept as {keys or '-'}"
                details.append(f"unread {text!r} ({truth.text}): {finding}; "
                               f"{'named in a warning' if named else 'no word'}")
                states.setdefault(place_of(field), (text, "unread", finding, ""))
        else:
            # No chemistry (a pressure, a text's numbers), and read as no variable: kept apart.
            states.setdefault(place_of(field), (text, "apart", "", ""))
    rows = {}
    for record, is_analysis, _ in records:
        if is_analysis:
            rows[record] = "taken" if record in matched else "lost"
        elif record in matched:
            rows[record] = "taken, no analysis"
    return result, details, states, rows


def compress(numbers):
    numbers = sorted(numbers)
    out, start, prev = [], None, None
    for n in numbers + [None]:
        if start is None:
            start = prev = n
        elif n is not None and n == prev + 1:
            prev = n
        else:
            out.append(f"{start}" if start == prev else f"{start}-{prev}")
            start = prev = n
    return listed(out, 10)


# The bases a unit cell of a long table may name ("mg/l as N"), as the truth writes them.
KNOWN_BASES = sorted({b for _, b in BASES} | {v for v, _ in BASES})


def line_unit(cell):
    """The unit a long table's unit cell gives its line, and the basis it names: (unit, basis).
    unit is None where the cell names no unit of a concentration ("None", "SU", "%" of a share is
    judged by the parameter's truth); basis is None where the cell names none, "" where it names
    the variable itself ("mg/l as NO3"), and a basis of KNOWN_BASES otherwise."""
    text = sources.shown(cell).strip().replace("µ", "u").replace("μ", "u") if cell is not None else ""
    basis = None
    m = re.fullmatch(r"(.+?)\s*\(?\s*\bas\s+([A-Za-z0-9]+)\s*\)?", text, re.I)
    if m:
        text, written = m.group(1).strip(), m.group(2)
        basis = next((b for b in KNOWN_BASES if b.lower() == written.lower()), written)
    # A sediment's "ug/g dry": the mass fraction of the dry sample.
    text = re.sub(r"\s+(?:dry|wet)\b.*$", "", text, flags=re.I).strip()
    unit = unit_key(text) if text else ""
    if not any(unit in table for table in (MASS_UNITS, VOLUME_UNITS, MOLAR_UNITS, EQUIVALENT_UNITS)):
        return None, None
    return unit, basis


# A long table's line that writes a limit where its qualifier says so: no figure of a variable.
LIMIT = Truth("other a limit, no measured figure")


class LineTruth:
    """A parameter's truth in the unit its line gives: what stored_factor reads."""

    def __init__(self, truth, unit, basis):
        self.kind, self.var, self.unit = "var", truth.var, unit
        if basis is None or basis not in KNOWN_BASES:
            # No basis written, or one no factor is known of: the parameter's own.
            self.basis = truth.basis
        else:
            self.basis = None if basis.lower() == truth.var.lower() else basis


def judge_long(truth_file, table, grid, samples, warnings):
    """A table of one result per line: its analyses are its distinct samples (the values of the
    sample columns) that have a line of chemistry; a sample of other lines alone (a field reading,
    a ratio) is none. Each parameter the truth names, in each fraction the lines give, is a column
    of its own: a (variable, fraction) the import may keep apart from another fraction of the same
    variable, as a wide table's two columns of one element are. Each line's figure is judged in the
    unit its unit cell gives (a parameter given in mg/l on some lines and ug/l on others), the
    truth's unit standing where the cell names none. Lines of one sample, parameter and fraction
    that the file gives more than once (a loader that dropped the column keeping them apart) are
    one cell: the file cannot say which of them the sample's value is, and any of them is right."""
    result = collections.Counter()
    details = []
    header = table.header[0] if table.header else 1
    heads = {}
    for c in range(1, grid.max_col + 1):
        if grid.get(header, c) is not None:
            heads.setdefault(sources.shown(grid.get(header, c)).strip(), c)
    try:
        key_cols = [heads[s] for s in table.sample]
        p_col, v_col = heads[table.parameter], heads[table.value]
        u_col = heads[table.unit] if table.unit else None
        f_col = heads[table.fraction] if table.fraction else None
        l_col = heads[table.limit[0]] if table.limit else None
    except KeyError as missing:
        return result, [f"truth: no column headed {missing}"], {}, {}
    kind = table.kind or truth_file.kind
    factors = {}

    def factor_of(truth, unit_cell):
        unit, basis = line_unit(unit_cell) if u_col else (None, None)
        key = (truth.text, unit, basis)
        if key not in factors:
            factors[key] = stored_factor(truth if unit is None else LineTruth(truth, unit, basis), kind)
        return factors[key]

    # key -> {column: [(truth, figure, expected, exact)]}, and whether a line is chemistry.
    keys = collections.OrderedDict()
    codes = collections.defaultdict(list)
    chemistry = set()
    unnamed = collections.Counter()
    # Each figure of a line, by its text, with the analyses whose lines give it: a base's sample
    # that held several analyses holds another's figure, which is none of its own cells.
    elsewhere = collections.defaultdict(set)
    for r in range(header + 1, grid.max_row + 1):
        param = grid.get(r, p_col)
        if param is None or not sources.shown(param).strip():
            continue
        text = sources.shown(param).strip()
        fraction = sources.shown(grid.get(r, f_col)).strip() if f_col and grid.get(r, f_col) is not None else ""
        truth = table.params.get((text, fraction)) or table.params.get((text, None))
        key = tuple(sources.shown(grid.get(r, c)) for c in key_cols)
        cells = keys.setdefault(key, collections.OrderedDict())
        if truth is None:
            unnamed[text] += 1
            continue
        column = f"{text} [{fraction}]" if fraction else text
        if truth.kind == "var":
            chemistry.add(key)
            code = sources.shown(grid.get(r, l_col)).strip() if l_col and grid.get(r, l_col) is not None else ""
            if code in (table.limit[1] if table.limit else ()):
                # A limit, no figure of the variable: its own column, judged as none.
                column = f"{column} [{code}]"
                truth = LIMIT
        entry = cells.setdefault(column, [])
        value = number_of(grid.get(r, v_col), truth_file.decimal)
        if value is None:
            continue
        elsewhere[value_key(value)].add(key)
        factor, exact = factor_of(truth, grid.get(r, u_col) if u_col else None) if truth.kind == "var" \
            else (None, True)
        expected = value * factor if factor is not None else None
        if value in table.missing:
            # A code for "not measured": no figure, but what a base stored of it is a mend.
            codes[key].append((column, truth, value, expected, exact, True))
            continue
        entry.append((truth, value, expected, exact))
    if unnamed:
        details.append(f"truth: {len(unnamed)} parameters named by no param line, e.g. " +
                       ", ".join(repr(t) for t, _ in unnamed.most_common(3)))
    result["analyses"] = len(chemistry)
    result["samples"] = len(samples)
    if len(samples) > 1.5 * max(1, len(keys)):
        details.append(f"{len(samples)} samples for {len(keys)} analyses: a sample per line")
    index = collections.defaultdict(set)
    for s, sample in enumerate(samples):
        for v in sample["values"].values():
            index[value_key(v)].add(s)
    # A sample named as the lines name their analysis is that analysis: its parameters no
    # road reads leave no figures to find it by.
    by_name = {}
    for s, sample in enumerate(samples):
        by_name.setdefault(sample["name"].strip(), s)
    matched = {}
    taken = set()
    # A sample of an analysis's own name is that analysis, before any is found by its figures:
    # an analysis the road did not read must not take by a few shared figures (a limit's 0.05)
    # the sample another analysis is named by.
    def names_of(key):
        return ([key[0]] if len(key) == 1 else []) + [" ".join(key), "_".join(key), "-".join(key)]
    for key in sorted(keys, key=lambda k: k not in chemistry):
        chosen = next((by_name[n.strip()] for n in names_of(key)
                       if n.strip() in by_name and by_name[n.strip()] not in taken), None)
        if chosen is not None:
            matched[key] = chosen
            taken.add(chosen)
    # The analyses claim their samples first; a sample of other lines alone is found by its name.
    for key in sorted(keys, key=lambda k: k not in chemistry):
        if key in matched:
            continue
        figures = [c for cells in keys[key].values() for c in cells if c[0].kind == "var"]
        chosen = None
        if figures:
            counts = collections.Counter()
            for _, value, expected, _ in figures:
                hits = set()
                for v in (value, expected):
                    if v is not None and v != 0:
                        hits |= index.get(value_key(v), set())
                for s in hits - taken:
                    counts[s] += 1
            if counts:
                s, best = counts.most_common(1)[0]
                if best >= max(1, math.ceil(0.5 * len({id(c) for c in figures if c[1] != 0}))):
                    chosen = s
        if chosen is None:
            continue
        matched[key] = chosen
        taken.add(chosen)
    # Each sample of the table judged, and each one a key found marked with it and its lines'
    # figures: what judges the losses against a base (bench/value_gate/losses.py).
    for sample in samples:
        sample["judged"] = True
    for key, s in matched.items():
        sample = samples[s]
        sample["row"] = (table.label, " / ".join(key), key in chemistry)
        sample["origins"] = [(column, truth, value, expected, exact, False)
                             for column, cells in keys[key].items()
                             for truth, value, expected, exact in cells] + codes[key]
        sample["elsewhere"] = (elsewhere, key)
    rows = {}
    not_analyses = []
    for key in keys:
        label = " / ".join(key)
        if key in chemistry:
            rows[label] = "taken" if key in matched else "lost"
            result["taken" if key in matched else "lost"] += 1
        elif key in matched:
            rows[label] = "taken, no analysis"
            result["not analyses"] += 1
            not_analyses.append(label)
    result["from nowhere"] = len(samples) - len(taken)
    if not_analyses:
        details.append(f"samples of lines that are no chemistry ({len(not_analyses)}): " +
                       listed(not_analyses, 8))
    if result["from nowhere"]:
        names = [samples[s]["name"] for s in range(len(samples)) if s not in taken]
        details.append(f"samples that stand for no analysis ({len(names)}): " + listed(names, 8))
    lost = [" / ".join(k) for k in keys if k in chemistry and k not in matched]
    if lost:
        details.append(f"analyses lost ({len(lost)}): " + listed(lost, 8))
    # Columns, over the analyses taken: each (parameter, fraction) cell of a sample. No cell is
    # called read as another variable: a long table's figures repeat the limits of a method
    # (0.05, 0.001) over many lines, and a sample the import made of several of the file's
    # analyses holds another analysis's figures under other variables by chance.
    per_column = collections.defaultdict(collections.Counter)
    truth_of = {}
    for key, s in matched.items():
        if key not in chemistry:
            continue
        values = samples[s]["values"]
        for column, cells in keys[key].items():
            figures = [c for c in cells if c[0].kind == "var"]
            if not figures:
                continue
            truth = figures[0][0]
            truth_of[column] = truth
            counts = per_column[column]
            own = (truth.var,) + {"F-": ("F",), "F": ("F-",)}.get(truth.var, ())
            if any(expected is not None and k in values and close(values[k], expected, exact)
                   for _, _, expected, exact in figures for k in own):
                counts["right"] += 1
            elif all(value == 0 for _, value, _, _ in figures):
                counts["zero"] += 1
                if not any(k in values for k in own):
                    # A measured 0 its variable holds no value of is a figure lost, not a 0 read.
                    counts["zero dropped"] += 1
            else:
                counts["other"] += 1
    states = {}
    for column in sorted(per_column):
        c, truth = per_column[column], truth_of[column]
        judged = c["right"] + c["other"]
        if c["zero dropped"]:
            result["columns zeros dropped"] += 1
            finding = (f"{c['zero dropped']} measured 0 stored as no value "
                       f"(right in {c['right']} of {judged + c['zero']})")
            details.append(f"ZEROS  parameter {column!r} ({truth.text}): {finding}")
            states[column] = (column, "zeros dropped", finding, "")
        elif judged <= 0:
            continue
        elif c["right"] >= 0.5 * judged:
            result["columns right"] += 1
            states[column] = (column, "right", "", "")
        else:
            result["columns unread"] += 1
            named = any(column.split(" [")[0] in w for w in warnings)
            result["unread named" if named else "unread silent"] += 1
            finding = f"right in {c['right']} of {judged}"
            details.append(f"unread parameter {column!r} ({truth.text}): {finding}; "
                           f"{'named in a warning' if named else 'no word'}")
            states[column] = (column, "unread", finding, "")
    return result, details, states, rows


def judge_file(truth_file, roads, file_path):
    """{road: (Counter, [details])} for one file."""
    out = {}
    sheets = None
    grids = None
    file_roads = {road: data for (name, road), data in roads.items() if name == truth_file.name}
    if not file_roads or not truth_file.tables:
        return out
    try:
        grids = sources.read_file(file_path, truth_file.delimiter, truth_file.encoding)
    except Exception as error:  # a file the gate's reader cannot read is reported, not judged
        return {road: (collections.Counter(), [f"truth: the file could not be read: {error}"],
                       {"columns": {}, "rows": {}}) for road in file_roads}
    # Tables over the same records of one sheet (routines side by side in one row, a turned sheet's
    # blocks one under the other in the same columns): each judged by its own columns, and the
    # sheet's samples that stand for none of their records counted once for all of them.
    def spans_over(a, b):
        return (a is not b and a.sheet == b.sheet and not a.none and not b.none and a.layout != "long" and
                b.layout != "long" and a.orientation == b.orientation and a.analyses and b.analyses and
                min(a.analyses) <= max(b.analyses) and min(b.analyses) <= max(a.analyses))

    shared = {id(t) for t in truth_file.tables if any(spans_over(t, o) for o in truth_file.tables)}
    for road, data in file_roads.items():
        total = collections.Counter()
        details = []
        states = {"columns": {}, "rows": {}}
        shared_taken = collections.defaultdict(set)  # sheet: the samples its shared tables took
        shared_samples = {}
        if data.error:
            details.append(f"the road stopped: {data.error[:160]}")
        for table in truth_file.tables:
            sheet = table.sheet if table.sheet is not None else next(iter(grids))
            if sheet not in grids:
                details.append(f"truth: no sheet {sheet!r}")
                continue
            grid = grids[sheet]
            chosen = [d for d in data.datasets if table.sheet is None or d[0] == sheet or d[0].startswith(sheet + " / ")]
            samples = [s for d in chosen for s in d[1]]
            warnings = [w for d in chosen for w in d[2]]
            if table.none:
                counts = collections.Counter()
                # A sheet of no analyses whose samples all belong to another table of it is
                # judged by that table; a sheet that is only this, by its samples.
                if not any(t.sheet == table.sheet and not t.none for t in truth_file.tables) and samples:
                    for sample in samples:
                        sample["judged"] = True
                        sample.setdefault("row", (table.label, None, False))
                        sample.setdefault("origins", [])
                    counts["from nowhere"] += len(samples)
                    details.append(f"[{table.label}] {len(samples)} samples from a table of no analyses "
                                   f"({table.none})")
                total.update(counts)
                continue
            if table.layout == "long":
                counts, table_details, columns, rows = judge_long(truth_file, table, grid, samples, warnings)
            else:
                counts, table_details, columns, rows = judge_table(truth_file, table, grid, samples, warnings,
                                                                   data.variables, shared=id(table) in shared,
                                                                   claimed=shared_taken[sheet] if id(table) in shared else frozenset(),
                                                                   neighbours=[o for o in truth_file.tables if spans_over(table, o)]
                                                                   if id(table) in shared else ())
                if id(table) in shared:
                    shared_taken[sheet] |= counts.taken
                    shared_samples[sheet] = samples
                    counts["from nowhere"] = 0
            total.update(counts)
            details.extend(f"[{table.label}] {d}" for d in table_details)
            for place, state in columns.items():
                states["columns"][(table.label, place)] = state
            for record, state in rows.items():
                states["rows"][(table.label, record)] = state
        for sheet, samples in shared_samples.items():
            names = [sample["name"] for s, sample in enumerate(samples) if s not in shared_taken[sheet]]
            total["from nowhere"] += len(names)
            if names:
                details.append(f"[{sheet}] samples that stand for no row of its tables ({len(names)}): " +
                               listed(names, 8))
        out[road] = (total, details, states)
    return out


COLUMNS = ["analyses", "samples", "taken", "lost", "not analyses", "from nowhere", "columns right",
           "columns wrong", "columns wrong unit", "columns unread", "unread silent", "columns zeros dropped"]


def _judge_one(job):
    truth, facts_path, ranges, path, base_path, base_ranges = job
    tree_roads = read_facts(facts.lines_of(facts_path, ranges))
    tree = judge_file(truth, tree_roads, path)
    if base_path is None:
        return truth.name, tree, None, None
    base_roads = read_facts(facts.lines_of(base_path, base_ranges))
    base = judge_file(truth, base_roads, path)
    # Judged both, each sample marked with its row: what the tree lost, judged by the truth.
    return truth.name, tree, base, losses.file_losses(truth.name, base_roads, tree_roads)


def workers():
    """As many as the gate's jobs (VARONITE_JOBS), or as the machine's processors up to 8: each
    holds one file's facts, and the machine is shared."""
    try:
        return max(1, int(os.environ.get("VARONITE_JOBS", "")))
    except ValueError:
        return min(8, os.cpu_count() or 1)


def judge_all(facts_path, truths, files, only, base_path=None):
    """The tree's judgment {(file, road): ...}; with a base, the base's too and the tally of what the
    tree lost (bench/value_gate/losses.py) over every file either build read, a truth or none."""
    chosen = [t for t in truths if (not only or t.name in only) and t.name in files]
    ranges = facts.ranges_by_file(facts_path)
    base_ranges = facts.ranges_by_file(base_path) if base_path else {}
    jobs = [(t, facts_path, ranges.get(t.name, []), files[t.name], base_path, base_ranges.get(t.name, []))
            for t in chosen if t.name in ranges or t.name in base_ranges]
    judged, base_judged, tally = {}, {}, losses.Tally()
    done = set()

    def take(name, by_road, base_by_road, file_tally):
        done.add(name)
        for road, judgment in by_road.items():
            judged[(name, road)] = judgment
        for road, judgment in (base_by_road or {}).items():
            base_judged[(name, road)] = judgment
        if file_tally is not None:
            tally.update(file_tally)

    # One file a process: the files are judged apart, each worker reading its own file's facts.
    try:
        with concurrent.futures.ProcessPoolExecutor(min(len(jobs), workers()) or 1) as pool:
            for result in pool.map(_judge_one, jobs):
                take(*result)
    except concurrent.futures.process.BrokenProcessPool:
        # A worker stopped (the machine ran out of memory): the files left are judged here, one by
        # one, rather than the gate waiting for ever or judging fewer files.
        print("truth check: a worker stopped; the files left are judged one by one", file=sys.stderr)
        for job in jobs:
            if job[0].name not in done:
                take(*_judge_one(job))
    if base_path:
        # The files no truth judges (or whose file is not at hand): sample by sample, by name.
        for name in sorted((set(base_ranges) | set(ranges)) - done):
            if only and name not in only:
                continue
            base_roads = read_facts(facts.lines_of(base_path, base_ranges.get(name, [])))
            tree_roads = read_facts(facts.lines_of(facts_path, ranges.get(name, [])))
            tally.update(losses.file_losses(name, base_roads, tree_roads))
    return judged, base_judged, tally


def report(judged, label, stream):
    print(f"column truth: {label}, {len({f for f, _ in judged})} files, {len(judged)} roads", file=stream)
    print(f"{'file':36} {'road':15} " + " ".join(f"{c:>13}"[-13:] for c in COLUMNS), file=stream)
    totals = collections.Counter()
    for key in sorted(judged):
        counts = judged[key][0]
        totals.update(counts)
        print(f"{key[0][:36]:36} {key[1]:15} " + " ".join(f"{counts[c]:13d}" for c in COLUMNS), file=stream)
    print(f"{'all':36} {'':15} " + " ".join(f"{totals[c]:13d}" for c in COLUMNS), file=stream)
    return totals



WRONG_STATES = ("wrong", "unit")


def regressions(base, tree):
    """What was right in the base and is no more, column by column and row by row."""
    out = []
    empty = (collections.Counter(), [], {"columns": {}, "rows": {}})
    for key in sorted(set(base) | set(tree)):
        a, b = base.get(key, empty), tree.get(key, empty)
        where = f"{key[0]} [{key[1]}]"
        for (table, place), (text, state, finding, top) in sorted(a[2]["columns"].items()):
            now = b[2]["columns"].get((table, place))
            now_state = now[1] if now else "not judged (no analysis of it taken)"
            column = f"[{table}] {place} {text!r}"
            if state == "right" and now_state != "right":
                out.append(f"  worse: {where} {column} right -> {now_state}" + (f": {now[2]}" if now and now[2] else ""))
            elif state in ("unread", "apart") and now_state in WRONG_STATES:
                out.append(f"  worse: {where} {column} {state} -> {now_state}: {now[2]}")
            elif state in WRONG_STATES and now_state in WRONG_STATES and (state, top) != (now[1], now[3]):
                out.append(f"  worse: {where} {column} {state} as {top} -> {now_state}: {now[2]}")
        for (table, record), state in sorted(a[2]["rows"].items(), key=lambda item: (item[0][0], str(item[0][1]))):
            now = b[2]["rows"].get((table, record), "not taken")
            if state == "taken" and now != "taken":
                out.append(f"  worse: {where} [{table}] row {record}, an analysis: taken -> {now}")
        for (table, record), state in sorted(b[2]["rows"].items(), key=lambda item: (item[0][0], str(item[0][1]))):
            if state == "taken, no analysis" and a[2]["rows"].get((table, record)) != state:
                out.append(f"  worse: {where} [{table}] row {record}, no analysis, now a sample")
        if b[0]["from nowhere"] > a[0]["from nowhere"]:
            out.append(f"  worse: {where} samples that stand for no row {a[0]['from nowhere']} -> {b[0]['from nowhere']}")
    return out


def wrong_columns(judged):
    """[(file, road, table, place, text, state, finding)] of the columns read wrong."""
    out = []
    for (file, road), (_, _, states) in sorted(judged.items()):
        for (table, place), (text, state, finding, _) in sorted(states["columns"].items()):
            if state in WRONG_STATES:
                out.append((file, road, table, place, text, state, finding))
    return out


def against_known(judged, known):
    """The columns read wrong that the list does not hold, and the list's entries whose column is
    now read otherwise ("shorten")."""
    unlisted, found = [], set()
    for file, road, table, place, text, state, finding in wrong_columns(judged):
        entry = known.column_entry(file, road, table, place)
        if entry is None:
            unlisted.append(f"  wrong: {file} [{road}] [{table}] {place} {text!r}: {state}, {finding}")
        else:
            found.add((entry, road))
    shorten = []
    for entry in known.columns:
        for (file, road), (_, _, states) in sorted(judged.items()):
            if file != entry.file or entry.road not in ("*", road):
                continue
            now = states["columns"].get((entry.table, entry.place))
            if now and now[1] not in WRONG_STATES:
                shorten.append(f"  listed and now {now[1]} (take it out of the list): {file} [{road}] "
                               f"[{entry.table}] {entry.place} {entry.header!r}")
    return unlisted, shorten


def write_known(judged, known):
    """The list's column entries from the columns read wrong now; entries of files not judged here
    are kept, and so is the why of an entry still found."""
    judged_files = {file for file, _ in judged}
    roads_of = collections.defaultdict(set)
    for file, road in judged:
        roads_of[file].add(road)
    by_column = collections.defaultdict(dict)
    for file, road, table, place, text, state, finding in wrong_columns(judged):
        by_column[(file, table, place, text)][road] = (state, finding)
    entries = [e for e in known.columns if e.file not in judged_files]
    for (file, table, place, text), roads in sorted(by_column.items()):
        every = set(roads) == roads_of[file] and len(roads) > 1
        for road in (["*"] if every else sorted(roads)):
            old = known.column_entry(file, road if road != "*" else sorted(roads)[0], table, place)
            state, finding = roads[road] if road != "*" else roads[sorted(roads)[0]]
            why = old.why if old is not None else finding
            entries.append(known_list.Column(file, road, table, place, text, why))
    known.write(columns=entries)
    return len(entries)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("facts")
    parser.add_argument("--truth", action="append", default=[])
    parser.add_argument("--files", action="append", default=[])
    parser.add_argument("--base")
    parser.add_argument("--known", help="the list of columns still read wrong (bench/value_gate/known_wrong.txt)")
    parser.add_argument("--write-known", action="store_true",
                        help="write the list's column entries from the columns read wrong now")
    parser.add_argument("--details")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    truths = []
    for folder in args.truth:
        for name in sorted(os.listdir(folder)):
            if name.endswith(".truth"):
                truth = FileTruth(os.path.join(folder, name))
                truths.append(truth)
                for p in truth.problems:
                    print(f"truth {name}: {p}", file=sys.stderr)
    files = {}
    for folder in args.files:
        for name in os.listdir(folder):
            files.setdefault(name, os.path.join(folder, name))
    known = known_list.Known(args.known)
    for problem in known.problems:
        print(problem, file=sys.stderr)
    tree, base, tally = judge_all(args.facts, truths, files, set(args.only), args.base)
    totals = report(tree, "the working tree", sys.stdout)
    status = 0
    worse = []
    if args.base:
        print(file=sys.stdout)
        report(base, "the base", sys.stdout)
        # Every value the base stored and the tree does not, judged by the truth: a mend, or a loss.
        print(file=sys.stdout)
        if losses.report(tally, sys.stdout):
            status = 1
        worse = regressions(base, tree)
        print(f"against the base, column by column and row by row: {len(worse)} worse")
        for line in worse[:60]:
            print(line)
        if len(worse) > 60:
            print(f"  … and {len(worse) - 60} more (every one in the details)")
        if worse:
            status = 1
    wrong = wrong_columns(tree)
    if args.write_known and args.known:
        n = write_known(tree, known)
        print(f"column entries written: {n} to {args.known}")
        unlisted, shorten = [], []
    else:
        unlisted, shorten = against_known(tree, known)
    print(f"columns read wrong in the tree: {len(wrong)} ({len(wrong) - len(unlisted)} listed as still wrong, "
          f"{len(unlisted)} not listed); columns right {totals['columns right']}, "
          f"read as another variable {totals['columns wrong']}, stored as written {totals['columns wrong unit']}, "
          f"unread {totals['columns unread']}")
    for line in unlisted:
        print(line)
    for line in shorten:
        print(line)
    if unlisted:
        status = 1
    if args.details:
        with open(args.details, "w", encoding="utf-8") as stream:
            for key in sorted(tree):
                details = tree[key][1]
                stream.write(f"== {key[0]} [{key[1]}]\n")
                for d in details:
                    stream.write(f"  {d}\n")
            if worse:
                stream.write("== against the base\n")
                stream.write("\n".join(worse) + "\n")
            if args.base:
                stream.write("== losses and mends against the base\n")
                stream.write("\n".join(losses.details(tally)) + "\n")
        print(f"every finding: {args.details}")
    return status


if __name__ == "__main__":
    sys.exit(main())
