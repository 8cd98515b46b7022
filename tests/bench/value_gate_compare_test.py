#!/usr/bin/env python3
"""The value gate's comparer (bench/value_gate/compare.py) on two small facts files: it
fails the tree that lost or changed a value, or whose roads give other datasets or
samples, and passes one that only gained values or differs past the ninth digit.

usage: value_gate_compare_test.py COMPARE_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

COMPARE = None

# One workbook read by two roads, one dataset of two samples each.
BASE = [
    "R\tbasaltos.xlsx\tworkbook quick\tdatasets\t1",
    "R\tbasaltos.xlsx\treview\tdatasets\t1",
    "D\tbasaltos.xlsx\tworkbook quick\tDatos\tsamples\t2",
    "D\tbasaltos.xlsx\treview\tDatos\tsamples\t2",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tSiO2\t48.5",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tBa\t350.0",
    "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-2\tSiO2\t49.2",
    "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.5",
    "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2",
    "W\tbasaltos.xlsx\treview\tDatos\t[Datos] Detected sample column: Sample",
]


def without(lines, line):
    assert line in lines, line
    return [l for l in lines if l != line]


def replaced(lines, old, new):
    assert old in lines, old
    return [new if l == old else l for l in lines]


CASES = [
    # (what, the tree's facts, the exit status)
    ("the same facts", BASE, 0),
    ("a value lost", without(BASE, "V\tbasaltos.xlsx\tworkbook quick\tDatos\tB-1\tBa\t350.0"), 1),
    ("a value changed", replaced(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2",
                                 "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t4.92"), 1),
    ("a sample lost with its values",
     replaced(without(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-2\tSiO2\t49.2"),
              "D\tbasaltos.xlsx\treview\tDatos\tsamples\t2", "D\tbasaltos.xlsx\treview\tDatos\tsamples\t1"), 1),
    ("a road's datasets", replaced(BASE, "R\tbasaltos.xlsx\treview\tdatasets\t1",
                                   "R\tbasaltos.xlsx\treview\tdatasets\t2"), 1),
    ("a value new", BASE + ["V\tbasaltos.xlsx\treview\tDatos\tB-1\tBa\t350.0"], 0),
    ("a value past its ninth digit", replaced(BASE, "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.5",
                                              "V\tbasaltos.xlsx\treview\tDatos\tB-1\tSiO2\t48.50000000001"), 0),
    ("a warning said no more", without(BASE, "W\tbasaltos.xlsx\treview\tDatos\t[Datos] Detected sample column: Sample"),
     0),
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
        for what, tree, status in CASES:
            with self.subTest(what):
                run, _ = self.compare(BASE, tree)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)

    def test_a_loss_is_named_with_its_sample_and_key(self):
        run, details = self.compare(BASE, CASES[1][1])
        self.assertIn("lost 1", run.stdout)
        self.assertIn("lost    Datos | B-1 | Ba: 350.0", details)


if __name__ == "__main__":
    COMPARE = sys.argv.pop(1)
    unittest.main()
