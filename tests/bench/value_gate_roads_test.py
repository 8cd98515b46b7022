#!/usr/bin/env python3
"""Whether the roads agree (bench/value_gate/roads_agree.py), on small facts files written here: a
value stored under another key, another value under the same key, a value or a sample on one road
only fail the gate; numbers past their ninth digit, a kept header spelled otherwise and samples named
otherwise do not; samples whose made names are shifted by a road's extra sample are lined up by
their values; a difference a file's truth keeps on purpose, or the list of what is still read wrong
holds, passes, and the list is written with the road that differs.

usage: value_gate_roads_test.py ROADS_AGREE_PY
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROADS = None

# Two waters read by the CSV window and the file import.
WATERS = [("W-1", {"Ca": 46.0, "Cl": 12.5, "Th": 0.002}), ("W-2", {"Ca": 51.0, "Cl": 14.0, "Th": 0.003})]
VARIABLES = {"Ca", "Cl", "Th", "Hardness"}


def facts(file, road, samples, variables=VARIABLES, dataset="data"):
    """A road's facts in the form of bench/value_gate/road_values.cpp."""
    lines = [f"R\t{file}\t{road}\tdatasets\t1", f"D\t{file}\t{road}\t{dataset}\tsamples\t{len(samples)}"]
    keys = []
    for name, values in samples:
        lines.append(f"N\t{file}\t{road}\t{dataset}\t{name}")
        for key, value in values.items():
            lines.append(f"V\t{file}\t{road}\t{dataset}\t{name}\t{key}\t{value!r}")
            if key not in keys:
                keys.append(key)
    for key in keys:
        lines.append(f"K\t{file}\t{road}\t{dataset}\t{key}\t{'variable' if key in variables else 'chemistry'}\t1")
    return "\n".join(lines) + "\n"


def other(samples, name, **values):
    """The samples with one sample's values changed: key=value, or key=None to drop it."""
    out = []
    for sample, held in samples:
        held = dict(held)
        if sample == name:
            for key, value in values.items():
                if value is None:
                    held.pop(key, None)
                else:
                    held[key] = value
        out.append((sample, held))
    return out


def renamed(samples, old, new):
    return [(name, {new if k == old else k: v for k, v in held.items()}) for name, held in samples]


class RoadsAgree(unittest.TestCase):
    def run_roads(self, text, truth=None, known=None, write=False):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "facts.tsv")
            with open(path, "w") as stream:
                stream.write(text)
            command = [sys.executable, ROADS, path, "--details", os.path.join(folder, "roads.txt")]
            if truth is not None:
                os.makedirs(os.path.join(folder, "truth"))
                with open(os.path.join(folder, "truth", "waters.csv.truth"), "w") as stream:
                    stream.write(truth)
                command += ["--truth", os.path.join(folder, "truth")]
            known_path = os.path.join(folder, "known_wrong.txt")
            if known is not None:
                with open(known_path, "w") as stream:
                    stream.write(known)
            command += ["--known", known_path] + (["--write-known"] if write else [])
            run = subprocess.run(command, capture_output=True, text=True)
            with open(os.path.join(folder, "roads.txt")) as stream:
                details = stream.read()
            written = ""
            if os.path.exists(known_path):
                with open(known_path) as stream:
                    written = stream.read()
        return run.returncode, run.stdout + run.stderr, details, written

    def test_what_fails_and_what_does_not(self):
        made_names = [(f"data_{n:03d}", values) for n, (_, values) in enumerate(WATERS, start=1)]
        # The file road imports a blank line above as a sample: its made names are shifted by one.
        shifted = [("data_001", {"Ca": 0.5})] + [(f"data_{n:03d}", values)
                                                 for n, (_, values) in enumerate(WATERS, start=2)]
        cases = [
            # what, the window's samples, the file road's, the exit status, the words
            ("the same", WATERS, WATERS, 0, "roads agree: 1 of 1 files"),
            ("past the ninth digit", WATERS, other(WATERS, "W-1", Ca=46.00000000000001), 0, "digits 1"),
            ("another value under the same key", WATERS, other(WATERS, "W-2", Cl=14000.0), 1,
             "value Cl (1), FAILS"),
            ("the value under another key", WATERS, renamed(WATERS, "Th", "Hardness"), 1,
             "variable Th -> Hardness (2), FAILS"),
            ("a value on one road only", WATERS, other(WATERS, "W-1", Cl=None), 1, "one road Cl (1), FAILS"),
            ("a sample on one road only", WATERS, WATERS[:1], 1, "sample W-2 on csv window only"),
            ("a kept header spelled otherwise", renamed(WATERS, "Th", "Th (ug/L)"), renamed(WATERS, "Th", "Th | ug/L"),
             0, "header 2"),
            ("the samples named otherwise", WATERS, made_names, 0, "names 2"),
            ("made names shifted by an extra sample", made_names, shifted, 1, "samples (samples) (1), FAILS"),
        ]
        for what, first, samples, expected, words in cases:
            with self.subTest(what):
                text = facts("waters.csv", "csv window", first) + facts("waters.csv", "csv file", samples)
                status, output, details, _ = self.run_roads(text)
                self.assertEqual(status, expected, output + details)
                self.assertIn(words, output + details)
                # Lined up by their values, the shifted samples differ in nothing else.
                self.assertNotIn("value Ca", details)

    def test_the_edges_of_agreeing(self):
        three = WATERS + [("W-3", {"Ca": 40.0, "Cl": 11.0, "Th": 0.004})]
        # W-2 lost on the file road; another sample shares one of its three figures.
        stranger = [three[0], ("X-9", {"Ca": 51.0, "Cl": 99.0, "Th": 0.9}), three[2]]
        cases = [
            # what, the window's samples, the file road's, the exit status, the words
            ("a difference in the seventh digit", WATERS, other(WATERS, "W-1", Ca=46.000005), 1, "value Ca (1), FAILS"),
            ("a difference in the eighth digit", WATERS, other(WATERS, "W-1", Ca=46.0000012), 1, "value Ca (1), FAILS"),
            ("a difference in the ninth digit", WATERS, other(WATERS, "W-1", Ca=46.00000012), 1, "value Ca (1), FAILS"),
            ("a difference in the eleventh digit", WATERS, other(WATERS, "W-1", Ca=46.0000000012), 0, "digits 1"),
            # A value one road stores as a variable and the other keeps only under its header is
            # the import's reading lost on that road, not a header spelled otherwise.
            ("a variable kept under its header on the other road", WATERS, renamed(WATERS, "Th", "Th (ug/L)"), 1,
             "variable Th -> Th (ug/L) (2), FAILS"),
            ("a header kept on the first road read as a variable on the other", renamed(WATERS, "Th", "Th (ug/L)"),
             WATERS, 1, "variable Th (ug/L) -> Th (2), FAILS"),
            ("a sample lost beside another sharing one figure", three, stranger, 1, "sample W-2 on csv window only"),
        ]
        for what, first, samples, expected, words in cases:
            with self.subTest(what):
                text = facts("waters.csv", "csv window", first) + facts("waters.csv", "csv file", samples)
                status, output, details, _ = self.run_roads(text)
                self.assertEqual(status, expected, output + details)
                self.assertIn(words, output + details)
                self.assertNotIn("header 2", output)
                self.assertNotIn("W-2 named X-9", details)

    def test_two_sheets_naming_the_same_samples_are_lined_up_sheet_by_sheet(self):
        # An instrument's raw sheet beside its worked copy, the same samples named in both and
        # the worked figures copied from the raw ones: a road that leaves the raw sheet out has
        # fewer samples, and no raw figure is missing from the worked analyses it paired with.
        raw = [(name, dict(values, **{"Ca CPS": 181318.0 + n})) for n, (name, values) in enumerate(WATERS)]
        text = facts("run.xlsx", "review", WATERS, dataset="Worked / Worked") + \
            facts("run.xlsx", "workbook quick", raw, dataset="Raw / Raw") + \
            facts("run.xlsx", "workbook quick", WATERS, dataset="Worked / Worked")
        status, output, details, _ = self.run_roads(text)
        self.assertEqual(status, 1, output + details)
        self.assertIn("sample W-1 on workbook quick only", details)
        self.assertNotIn("one road", details)

    def test_a_csv_file_and_its_workbook_are_compared(self):
        text = facts("waters.csv", "csv window", WATERS) + \
            facts("waters.xlsx", "review", other(WATERS, "W-1", Ca=4.6))
        status, output, details, _ = self.run_roads(text)
        self.assertEqual(status, 1, output)
        self.assertIn("waters.xlsx [review] against waters.csv [csv window]", details)

    def test_a_difference_kept_on_purpose_or_listed_passes(self):
        text = facts("waters.csv", "csv window", WATERS) + \
            facts("waters.csv", "csv file", renamed(WATERS, "Th", "Hardness"))
        truth = "file\twaters.csv\nroads\tcsv file\t{key}\t{why}\n"
        cases = [
            # what, the truth, the list, the exit status, the words
            ("kept by its key", truth.format(key="Th", why="the file import reads TH as a hardness"), None, 0,
             "kept on purpose: the file import reads TH as a hardness"),
            ("kept by the key it is stored under", truth.format(key="Hardness", why="so meant"), None, 0,
             "kept on purpose 2"),
            ("kept for any key", truth.format(key="*", why="so meant"), None, 0, "kept on purpose 2"),
            ("kept with no why", truth.format(key="Th", why=""), None, 1, "FAILS"),
            ("kept for another road", "file\twaters.csv\nroads\tcsv rows\tTh\tso meant\n", None, 1, "FAILS"),
            ("listed", None, "roads\twaters.csv\tcsv file\tTh\tnot mended yet\n", 0, "listed 2"),
            ("listed for another key", None, "roads\twaters.csv\tcsv file\tCa\tnot mended yet\n", 1,
             "listed and no more found (take it out of the list): roads waters.csv [csv file] Ca"),
        ]
        for what, truth_text, known, expected, words in cases:
            with self.subTest(what):
                status, output, details, _ = self.run_roads(text, truth=truth_text, known=known)
                self.assertEqual(status, expected, output + details)
                self.assertIn(words, output + details)

    def test_the_list_is_written_with_the_road_that_differs(self):
        # Workbook roads: the review stores Th where both quick roads store a hardness.
        text = facts("waters.xlsx", "review", WATERS) + \
            facts("waters.xlsx", "workbook quick", renamed(WATERS, "Th", "Hardness")) + \
            facts("waters.xlsx", "workbook rows", renamed(WATERS, "Th", "Hardness")) + \
            facts("other.xlsx", "review", WATERS)
        kept = "roads\tgone.xlsx\treview\tTh\ta file not read here\n"
        status, output, _, written = self.run_roads(text, known=kept, write=True)
        self.assertEqual(status, 0, output)
        entries = [line.split("\t")[:4] for line in written.splitlines() if line.startswith("roads")]
        self.assertEqual(entries, [["roads", "gone.xlsx", "review", "Th"], ["roads", "waters.xlsx", "review", "Th"]],
                         written)
        self.assertIn("review and workbook quick and workbook rows: the same value under another key, in 2 "
                      "sample(s)", written)
        status, output, _, _ = self.run_roads(text, known=written)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    ROADS = sys.argv.pop(1)
    unittest.main()
