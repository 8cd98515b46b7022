#!/usr/bin/env python3
"""The value gate's comparer (bench/value_gate/compare.py) on two small facts files: it
fails the tree that lost or changed a value, or whose roads give other datasets or
samples, and passes one that only gained values or differs past the ninth digit. What a
user loses is counted from the samples by name (two analyses of one name are two), the
keys each dataset holds and the review's sheets: a sample, a sheet or a column lost fails,
a column read as a new variable of as many samples in its place passes. Files are compared apart,
wherever their facts lie in the facts files.

usage: value_gate_compare_test.py COMPARE_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

COMPARE = None

# One workbook read by two roads. The quick road gives two samples and a text column of
# rock types; the review three, two of them analyses of B-1 (a repeat), from its sheet
# "Datos", and leaves its sheet "Notas" out.
BASE = [
    "R\tbasaltos.xlsx\tworkbook quick\tdatasets\t1",
    "R\tbasaltos.xlsx\treview\tdatasets\t1",
    "D\tbasaltos.xlsx\tworkbook quick\tDatos\tsamples\t2",
    "D\tbasaltos.xlsx\treview\tDatos\tsamples\t3",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tSiO2\t48.5",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tBa\t350.0",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-2\tSiO2\t49.2",
    "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.5",
    "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2",
    "W\tbasaltos.xlsx\treview\tDatos\t[Datos] Detected sample column: Sample",
    "N\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1",
    "N\tbasaltos.xlsx\tworkbook quick\tDatos\tB-2",
    "N\tbasaltos.xlsx\treview\tDatos\tB-1",
    "N\tbasaltos.xlsx\treview\tDatos\tB-1",
    "N\tbasaltos.xlsx\treview\tDatos\tB-2",
    "K\tbasaltos.xlsx\tworkbook quick\tDatos\tSiO2\tvariable\t2",
    "K\tbasaltos.xlsx\tworkbook quick\tDatos\tBa\tvariable\t1",
    "K\tbasaltos.xlsx\tworkbook quick\tDatos\tRock type\ttext\t2",
    "K\tbasaltos.xlsx\treview\tDatos\tSiO2\tvariable\t3",
    "S\tbasaltos.xlsx\treview\tDatos\tread: by rows header 1+1",
    "S\tbasaltos.xlsx\treview\tNotas\tleft out: no analyses",
]

ROCK_TYPE = "K\tbasaltos.xlsx\tworkbook quick\tDatos\tRock type\ttext\t2"
DATOS_READ = "S\tbasaltos.xlsx\treview\tDatos\tread: by rows header 1+1"


def without(lines, line):
    """The lines without the first of `line`: of two alike, one stays."""
    assert line in lines, line
    out = list(lines)
    out.remove(line)
    return out


def replaced(lines, old, new):
    assert old in lines, old
    return [new if l == old else l for l in lines]


CASES = [
    # (what, the tree's facts, the exit status, words the comparer says, or None)
    ("the same facts", BASE, 0, None),
    ("a value lost", without(BASE, "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tBa\t350.0"), 1, None),
    ("a value changed", replaced(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2",
                                 "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t4.92"), 1, None),
    ("a sample lost with its values",
     replaced(without(without(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2"),
                      "N\tbasaltos.xlsx\treview\tDatos\tB-2"),
              "D\tbasaltos.xlsx\treview\tDatos\tsamples\t3", "D\tbasaltos.xlsx\treview\tDatos\tsamples\t2"), 1,
     "1 sample(s) fewer (3 -> 2)"),
    ("a road's datasets", replaced(BASE, "R\tbasaltos.xlsx\treview\tdatasets\t1",
                                   "R\tbasaltos.xlsx\treview\tdatasets\t2"), 1, None),
    ("a value new", BASE + ["V\tbasaltos.xlsx\treview\tDatos\tB-1\tBa\t350.0"], 0, None),
    ("a value past its ninth digit", replaced(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.5",
                                              "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.50000000001"), 0, None),
    ("a warning said no more", without(BASE, "W\tbasaltos.xlsx\treview\tDatos\t[Datos] Detected sample column: Sample"),
     0, None),
    # Samples are counted by their analyses, not by their distinct names: one of two
    # analyses of B-1 lost, every value kept (both give the same keys), is a sample fewer;
    # B-2 named B-1 is no sample fewer, only a name to judge.
    ("one of two analyses of one name lost",
     replaced(without(BASE, "N\tbasaltos.xlsx\treview\tDatos\tB-1"),
              "D\tbasaltos.xlsx\treview\tDatos\tsamples\t3", "D\tbasaltos.xlsx\treview\tDatos\tsamples\t2"), 1,
     "1 sample(s) fewer (3 -> 2)"),
    ("a sample renamed as its neighbour",
     replaced(BASE, "N\tbasaltos.xlsx\treview\tDatos\tB-2", "N\tbasaltos.xlsx\treview\tDatos\tB-1"), 0,
     "samples renamed 1"),
    # A sheet the base's review read and the tree's does not, or a review that imports
    # nothing, is lost; a sheet read another way is no loss.
    ("a sheet lost", replaced(BASE, DATOS_READ, "S\tbasaltos.xlsx\treview\tDatos\tblocked: a header line is a record"),
     1, "sheet 'Datos' lost: blocked"),
    ("a sheet no longer read", without(BASE, DATOS_READ), 1, "sheet 'Datos' lost: None"),
    ("the review imports nothing", BASE + ["S\tbasaltos.xlsx\treview\t*\tno import: a ticked sheet blocks"], 1,
     "the review imports nothing"),
    # A variable the base read kept under its header as a column of figures: no value and
    # no key lost, but the road gives one variable fewer.
    ("a variable kept under its header",
     replaced(BASE, "K\tbasaltos.xlsx\tworkbook quick\tDatos\tBa\tvariable\t1",
              "K\tbasaltos.xlsx\tworkbook quick\tDatos\tBa\tchemistry\t1"), 1, "fewer variables (2 -> 1)"),
    ("a sheet read another way", replaced(BASE, DATOS_READ, "S\tbasaltos.xlsx\treview\tDatos\tread: by columns header 1+1"),
     0, None),
    # A text column lost is a loss, unless a new variable of as many samples stands in
    # its place (the column now read); one of fewer samples, or a new text column, is not
    # its place.
    ("a text column lost", without(BASE, ROCK_TYPE), 1, "text 'Rock type' lost (2 sample(s))"),
    ("a text column read as a variable of as many samples",
     replaced(BASE, ROCK_TYPE, "K\tbasaltos.xlsx\tworkbook quick\tDatos\tMg#\tvariable\t2"), 0, None),
    ("a text column lost beside a new variable of fewer samples",
     replaced(BASE, ROCK_TYPE, "K\tbasaltos.xlsx\tworkbook quick\tDatos\tMg#\tvariable\t1"), 1,
     "text 'Rock type' lost (2 sample(s))"),
    ("a text column lost beside a new text column",
     replaced(BASE, ROCK_TYPE, "K\tbasaltos.xlsx\tworkbook quick\tDatos\tRock\ttext\t2"), 1,
     "text 'Rock type' lost (2 sample(s))"),
]


class ValueGateCompare(unittest.TestCase):
    def compare(self, base, tree):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, lines in (("base.tsv", base), ("tree.tsv", tree)):
                path = os.path.join(folder, name)
                with open(path, "w", encoding="utf-8") as stream:
                    stream.write("".join(line + "\n" for line in lines))
                paths.append(path)
            details = os.path.join(folder, "differences.txt")
            run = subprocess.run([sys.executable, COMPARE, *paths, "--details", details],
                                 capture_output=True, text=True)
            with open(details, encoding="utf-8") as stream:
                return run, stream.read()

    def test_each_case(self):
        for what, tree, status, said in CASES:
            with self.subTest(what):
                run, _ = self.compare(BASE, tree)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                if said:
                    self.assertIn(said, run.stdout)

    def test_a_loss_is_named_with_its_sample_and_key(self):
        run, details = self.compare(BASE, CASES[1][1])
        self.assertIn("lost 1", run.stdout)
        self.assertIn("lost    Datos | B-1 | Ba: 350.0", details)

    def test_files_are_compared_apart_wherever_their_facts_lie(self):
        # Facts read file by file: a second file's facts between two runs of the first's, and a
        # name with a control character other than a line feed in it (a line of its own still).
        other = ["R\tagua.csv\tcsv window\tdatasets\t1", "D\tagua.csv\tcsv window\tagua\tsamples\t1",
                 "N\tagua.csv\tcsv window\tagua\tW\x1c1", "V\tagua.csv\tcsv window\tagua\tW\x1c1\tCa\t46.0"]
        base = BASE[:5] + other + BASE[5:]
        run, _ = self.compare(base, BASE + other)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("2 files", run.stdout)
        changed = other[:3] + ["V\tagua.csv\tcsv window\tagua\tW\x1c1\tCa\t4.6"]
        run, details = self.compare(base, BASE + changed)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("changed agua | W\x1c1 | Ca: 46.0 -> 4.6", details)
        self.assertEqual(details.count("=="), 1, details)
        # A file the tree no longer reads at all stays in the comparison: all it stored is lost.
        run, details = self.compare(base, BASE)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("2 files", run.stdout)
        self.assertIn("lost    agua | W\x1c1 | Ca: 46.0", details)


if __name__ == "__main__":
    COMPARE = sys.argv.pop(1)
    unittest.main()
