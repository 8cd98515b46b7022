#!/usr/bin/env python3
"""The value gate against the column truth (bench/value_gate/truth_check.py), on a small file, its
truth and facts written here: a column read as another variable fails the gate, a figure stored as
written under a variable whose unit is another fails it, a column that is no chemistry stored as
an element fails it; analyses lost, rows that are no analyses and samples from nowhere are counted,
a row of zeros is an analysis found by its zeros or its name; with a base, a column or a row right
there and no more fails it, column by column and row by row; the list of what is still read wrong
lets pass what it holds and only that, reports what it holds and is read right now, and is written
from the tree keeping what was written by hand.

usage: value_gate_truth_test.py TRUTH_CHECK_PY
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

# A glass table: SiO2 and Na2O in wt%, the element Na in wt% of the element (a probe's element
# mode), a pressure P and a temperature T, the deviation of SiO2, and a mean row under it.
FILE = (
    "Sample,SiO2,Na2O,Na,P,T,SD\n"
    "A1,47.61,2.43,1.8026,200,1020,0.2505\n"
    "A2,50.12,3.10,2.2997,300,1100,0.3101\n"
    "A3,55.40,3.90,2.8932,250,1050,0.2202\n"
    "Mean,51.04,3.14,2.3318,250,1056.7,0.2603\n"
)
TRUTH = "\n".join([
    "# the gate's own case",
    "file\tglass.csv",
    "kind\tglass",
    "table\tglasses",
    "header\t1",
    "analyses\t2-4",
    "col\tSample\tname",
    "col\tSiO2\tSiO2 wt%",
    "col\tNa2O\tNa2O wt%",
    "col\tNa\tNa wt%",
    "col\tP\tother pressure (MPa)",
    "col\tT\tother temperature (C)",
    "col\tSD\tother standard deviation of SiO2",
]) + "\n"

ROWS = {
    "A1": {"SiO2": 47.61, "Na2O": 2.43, "Na": 18026.0, "Pressure": 200.0, "T": 1020.0, "SD": 0.2505},
    "A2": {"SiO2": 50.12, "Na2O": 3.10, "Na": 22997.0, "Pressure": 300.0, "T": 1100.0, "SD": 0.3101},
    "A3": {"SiO2": 55.40, "Na2O": 3.90, "Na": 28932.0, "Pressure": 250.0, "T": 1050.0, "SD": 0.2202},
}
# The keys the road reads as variables it knows ("P" among them: a modal plagioclase).
VARIABLES = ("SiO2", "Na2O", "Na", "P", "K2O", "CaO")


def facts(samples, road="csv window", variables=VARIABLES):
    """The facts a road stored, in the form of bench/value_gate/road_values.cpp."""
    lines = [f"R\tglass.csv\t{road}\tdatasets\t1", f"D\tglass.csv\t{road}\tglass\tsamples\t{len(samples)}"]
    keys = []
    for name, values in samples.items():
        lines.append(f"N\tglass.csv\t{road}\tglass\t{name}")
        for key, value in values.items():
            lines.append(f"V\tglass.csv\t{road}\tglass\t{name}\t{key}\t{value!r}")
            if key not in keys:
                keys.append(key)
    for key in keys:
        kind = "variable" if key in variables else "chemistry"
        lines.append(f"K\tglass.csv\t{road}\tglass\t{key}\t{kind}\t{len(samples)}")
    return "\n".join(lines) + "\n"


def changed(rows, **columns):
    """The rows with some keys renamed or given other values: key=(new key, factor) or key=None."""
    out = {}
    for name, values in rows.items():
        row = {}
        for key, value in values.items():
            if key in columns:
                if columns[key] is None:
                    continue
                new_key, factor = columns[key]
                row[new_key] = value * factor
            else:
                row[key] = value
        out[name] = row
    return out


class TruthCheck(unittest.TestCase):
    def run_check(self, tree, base=None, file_text=FILE, truth_text=TRUTH):
        with tempfile.TemporaryDirectory() as folder:
            files, truths = os.path.join(folder, "files"), os.path.join(folder, "truth")
            os.makedirs(files)
            os.makedirs(truths)
            with open(os.path.join(files, "glass.csv"), "w") as stream:
                stream.write(file_text)
            with open(os.path.join(truths, "glass.csv.truth"), "w") as stream:
                stream.write(truth_text)
            paths = []
            for label, text in (("tree", tree), ("base", base)):
                if text is None:
                    continue
                path = os.path.join(folder, f"{label}.tsv")
                with open(path, "w") as stream:
                    stream.write(text)
                paths.append(path)
            command = [sys.executable, CHECK, paths[0], "--truth", truths, "--files", files,
                       "--details", os.path.join(folder, "details.txt")]
            if base is not None:
                command += ["--base", paths[1]]
            run = subprocess.run(command, capture_output=True, text=True)
            with open(os.path.join(folder, "details.txt")) as stream:
                details = stream.read()
        return run.returncode, run.stdout, details

    def counts(self, output):
        header = next(line for line in output.splitlines() if line.startswith("file"))
        names = [n.strip() for n in header[53:].split("  ") if n.strip()]
        row = next(line for line in output.splitlines() if line.startswith("glass.csv"))
        return dict(zip(["analyses", "samples", "taken", "lost", "not analyses", "from nowhere", "columns right",
                         "columns wrong", "columns wrong unit", "columns unread", "unread silent"],
                        map(int, row[53:].split()))) if names else {}

    def test_a_sound_reading_passes(self):
        status, output, details = self.run_check(facts(ROWS))
        self.assertEqual(status, 0, output + details)
        counts = self.counts(output)
        self.assertEqual((counts["analyses"], counts["taken"], counts["lost"]), (3, 3, 0))
        self.assertEqual((counts["columns right"], counts["columns wrong"], counts["columns unread"]), (3, 0, 0))

    def test_readings_that_store_a_value_under_a_variable_it_is_not_fail(self):
        cases = [
            # what, the tree's rows, the finding
            ("the deviations stored as the oxide, the oxide kept apart",
             changed(ROWS, SiO2=("SiO2_Liq", 1.0), SD=("SiO2", 1.0)), "'SD' (other standard deviation of SiO2) read as SiO2"),
            ("a pressure stored as phosphorus", changed(ROWS, Pressure=("P", 1.0)), "'P' (other pressure (MPa)) read as P"),
            ("a temperature stored as an oxide", changed(ROWS, T=("CaO", 1.0)), "read as CaO"),
            ("an element in wt% stored as written under a variable in ppm", changed(ROWS, Na=("Na", 1e-4)),
             "UNIT   'Na' (Na wt%)"),
            ("an oxide read as another oxide", changed(ROWS, Na2O=("K2O", 1.0)), "'Na2O' (Na2O wt%) read as K2O"),
        ]
        for what, rows, finding in cases:
            with self.subTest(what):
                status, output, details = self.run_check(facts(rows))
                self.assertEqual(status, 1, output + details)
                self.assertIn(finding, details)

    def test_a_column_kept_under_its_header_is_unread_not_wrong(self):
        status, output, details = self.run_check(facts(changed(ROWS, Na2O=("Na2O (fraction)", 1.0))))
        self.assertEqual(status, 0, output + details)
        self.assertEqual(self.counts(output)["columns unread"], 1)
        self.assertIn("unread 'Na2O' (Na2O wt%): right in 0 of 3; kept as Na2O (fraction); no word", details)
        # A pressure kept under its own header, where the road reads no variable "P", is no
        # phosphorus; under a key of another element it is.
        status, output, details = self.run_check(facts(changed(ROWS, Pressure=("P", 1.0)), variables=("SiO2",)))
        self.assertEqual(status, 0, output + details)
        status, output, details = self.run_check(facts(changed(ROWS, Pressure=("Pb", 1.0)), variables=("SiO2",)))
        self.assertEqual(status, 1, output + details)

    def test_rows_are_counted_by_what_the_file_holds(self):
        with_mean = dict(ROWS)
        with_mean["Mean"] = {"SiO2": 51.04, "Na2O": 3.14, "Na": 23318.0, "Pressure": 250.0, "T": 1056.7,
                             "SD": 0.2603}
        with_mean["Column 1"] = {}
        del with_mean["A2"]
        status, output, details = self.run_check(facts(with_mean))
        counts = self.counts(output)
        self.assertEqual((counts["taken"], counts["lost"], counts["not analyses"], counts["from nowhere"]),
                         (2, 1, 1, 1), details)
        self.assertIn("rows taken as analyses that are none (1): 5 Mean", details)
        self.assertIn("analyses lost (1): rows 3", details)

    def test_codes_for_no_value_are_no_figures(self):
        # Row 2, a standard no analysis, shares A1's figures and comes first; the table writes -1
        # where nothing was measured.
        file_text = "Sample,SiO2,Na2O\nStd,47.61,2.43\nA1,47.61,2.43\nA2,-1,3.10\n"
        truth_text = "\n".join(["file\tglass.csv", "table\tglasses", "header\t1", "analyses\t3-4",
                                "missing\t-1", "col\tSample\tname", "col\tSiO2\tSiO2 wt%",
                                "col\tNa2O\tNa2O wt%"]) + "\n"
        sound = {"A1": {"SiO2": 47.61, "Na2O": 2.43}, "A2": {"Na2O": 3.10}}
        status, output, details = self.run_check(facts(sound), file_text=file_text, truth_text=truth_text)
        self.assertEqual(status, 0, output + details)
        counts = self.counts(output)
        self.assertEqual((counts["analyses"], counts["taken"], counts["lost"], counts["not analyses"]),
                         (2, 2, 0, 0), details)
        self.assertEqual((counts["columns right"], counts["columns wrong"]), (2, 0), details)
        # The code kept as a figure of SiO2 fails.
        coded = {"A1": {"SiO2": 47.61, "Na2O": 2.43}, "A2": {"SiO2": -1.0, "Na2O": 3.10}}
        status, output, details = self.run_check(facts(coded), file_text=file_text, truth_text=truth_text)
        self.assertEqual(status, 1, output + details)
        self.assertIn("the code for no value stored as SiO2 in 1 analyses", details)

    def test_a_row_whose_figures_are_all_zero_is_an_analysis_found_by_its_zeros_or_its_name(self):
        # Z1 measured 0 of both (a result, not a code: the table says no "missing 0"); A0 holds a 0
        # too, under Na2O, so that a 0 matched under any key would find the wrong sample.
        file_text = "Sample,SiO2,Na2O\nA1,47.61,2.43\nZ1,0,0\nA0,50.12,0\nA2,55.40,3.90\n"
        truth_text = "\n".join(["file\tglass.csv", "table\tglasses", "header\t1", "analyses\t2-5",
                                "col\tSample\tname", "col\tSiO2\tSiO2 wt%", "col\tNa2O\tNa2O wt%"]) + "\n"
        a1, a0, a2 = {"SiO2": 47.61, "Na2O": 2.43}, {"SiO2": 50.12, "Na2O": 0.0}, {"SiO2": 55.40, "Na2O": 3.90}
        cases = [
            # what, the road's samples, taken, lost, the finding
            ("kept with its zeros", {"A1": a1, "Z1": {"SiO2": 0.0, "Na2O": 0.0}, "A0": a0, "A2": a2}, 4, 0, None),
            ("kept under a made name", {"A1": a1, "Row 3": {"SiO2": 0.0, "Na2O": 0.0}, "A0": a0, "A2": a2}, 4, 0,
             None),
            ("kept by name with no figures", {"A1": a1, "Z1": {}, "A0": a0, "A2": a2}, 4, 0, None),
            ("dropped", {"A1": a1, "A0": a0, "A2": a2}, 3, 1, "analyses lost (1): rows 3"),
            ("dropped, a sample of one zero after it", {"A1": a1, "A0": {"Na2O": 0.0, "SiO2": 50.12}, "A2": a2},
             3, 1, "analyses lost (1): rows 3"),
        ]
        for what, rows, taken, lost, finding in cases:
            with self.subTest(what):
                status, output, details = self.run_check(facts(rows), file_text=file_text, truth_text=truth_text)
                counts = self.counts(output)
                self.assertEqual((counts["analyses"], counts["taken"], counts["lost"], counts["from nowhere"]),
                                 (4, taken, lost, 0), output + details)
                if finding:
                    self.assertIn(finding, details)
        # A road that drops the row of zeros the base kept loses an analysis: the gate fails.
        base = facts({"A1": a1, "Z1": {"SiO2": 0.0, "Na2O": 0.0}, "A0": a0, "A2": a2})
        status, output, _ = self.run_check(facts({"A1": a1, "A0": a0, "A2": a2}), base=base, file_text=file_text,
                                           truth_text=truth_text)
        self.assertEqual(status, 1, output)
        self.assertIn("worse: glass.csv [csv window] [glasses] row 3, an analysis: taken -> lost", output)

    def test_the_base_is_compared_column_by_column_and_row_by_row(self):
        with_mean = dict(ROWS)
        with_mean["Mean"] = {"SiO2": 51.04, "Na2O": 3.14, "Na": 23318.0, "Pressure": 250.0, "T": 1056.7,
                             "SD": 0.2603}
        without_a2 = {name: values for name, values in ROWS.items() if name != "A2"}
        cases = [
            # what, the base's rows, the tree's rows, the exit status, what the gate says
            ("a column lost", ROWS, changed(ROWS, SiO2=None), 1,
             "worse: glass.csv [csv window] [glasses] @B 'SiO2' right -> unread"),
            # One column unread where another is read: the file's count of columns right is the
            # same, the gate sees the column.
            ("a column lost while another gains", changed(ROWS, Na2O=("Na2O (fraction)", 1.0)),
             changed(ROWS, SiO2=("SiO2 (fraction)", 1.0)), 1, "@B 'SiO2' right -> unread"),
            ("a column read as another variable", ROWS, changed(ROWS, Na2O=("K2O", 1.0)), 1,
             "@C 'Na2O' right -> wrong: read as K2O (3) in 3 of 3 analyses"),
            ("an analysis lost", ROWS, without_a2, 1, "[glasses] row 3, an analysis: taken -> lost"),
            ("a row that is none imported", ROWS, with_mean, 1, "[glasses] row 5, no analysis, now a sample"),
            ("a pressure kept apart read as phosphorus", ROWS, changed(ROWS, Pressure=("P", 1.0)), 1,
             "@E 'P' apart -> wrong: read as P (3) in 3 of 3 analyses"),
            ("a column mended", changed(ROWS, SiO2=None), ROWS, 0, "0 worse"),
            ("an analysis found again", without_a2, ROWS, 0, "0 worse"),
        ]
        for what, base, tree, expected, words in cases:
            with self.subTest(what):
                status, output, details = self.run_check(facts(tree), base=facts(base))
                self.assertEqual(status, expected, output)
                self.assertIn(words, output)


KNOWN_P = "column\tglass.csv\t{road}\tglasses\t@E\tP\ta pressure read as phosphorus: not mended yet\n"


class KnownWrong(unittest.TestCase):
    """The list of columns still read wrong: a listed column read wrong passes, one not listed
    fails, a listed one read right again is reported; --write-known writes it from the tree."""

    def run_known(self, tree, known_text, write=False):
        with tempfile.TemporaryDirectory() as folder:
            known = os.path.join(folder, "known_wrong.txt")
            if known_text is not None:
                with open(known, "w") as stream:
                    stream.write(known_text)
            for name, text in (("glass.csv", FILE), ("glass.csv.truth", TRUTH), ("tree.tsv", tree)):
                with open(os.path.join(folder, name), "w") as stream:
                    stream.write(text)
            command = [sys.executable, CHECK, os.path.join(folder, "tree.tsv"), "--truth", folder,
                       "--files", folder, "--known", known] + (["--write-known"] if write else [])
            run = subprocess.run(command, capture_output=True, text=True)
            written = ""
            if os.path.exists(known):
                with open(known) as stream:
                    written = stream.read()
        return run.returncode, run.stdout + run.stderr, written

    def test_the_list_lets_pass_what_it_holds_and_only_that(self):
        pressure = facts(changed(ROWS, Pressure=("P", 1.0)))
        other = "column\tother.csv\t*\tglasses\t@E\tP\tanother file's column\n"
        cases = [
            # what, the tree, the list, the exit status, what the gate says
            ("not listed", pressure, "", 1, "wrong: glass.csv [csv window] [glasses] @E 'P': wrong, read as P"),
            ("listed on its road", pressure, KNOWN_P.format(road="csv window"), 0, "1 listed as still wrong"),
            ("listed on every road", pressure, KNOWN_P.format(road="*"), 0, "1 listed as still wrong"),
            ("listed on another road", pressure, KNOWN_P.format(road="csv file"), 1, "0 listed as still wrong"),
            ("listed for another file", pressure, other, 1, "1 not listed"),
            ("listed and read right now", facts(ROWS), KNOWN_P.format(road="*"), 0,
             "listed and now apart (take it out of the list): glass.csv [csv window] [glasses] @E 'P'"),
        ]
        for what, tree, known, expected, words in cases:
            with self.subTest(what):
                status, output, _ = self.run_known(tree, known)
                self.assertEqual(status, expected, output)
                self.assertIn(words, output)

    def test_the_list_is_written_from_the_tree_keeping_what_was_written_by_hand(self):
        pressure = facts(changed(ROWS, Pressure=("P", 1.0))) + \
            facts(changed(ROWS, Pressure=("P", 1.0)), road="csv file")
        # A fresh list: one entry for both roads, the finding as its why.
        status, output, written = self.run_known(pressure, None, write=True)
        self.assertEqual(status, 0, output)
        entries = [line for line in written.splitlines() if line.startswith("column")]
        self.assertEqual(entries, ["column\tglass.csv\t*\tglasses\t@E\tP\tread as P (3) in 3 of 3 analyses "
                                   "(truth: other pressure (MPa))"], written)
        # Written again over a list read by hand: its why stays, a file not judged here keeps its
        # entries, a column now read right is taken out, the comments stay.
        by_hand = ("# read by hand\n" + KNOWN_P.format(road="*") +
                   "column\tglass.csv\t*\tglasses\t@B\tSiO2\tmended since\n"
                   "column\tother.csv\t*\tglasses\t@E\tP\tanother file's column\n"
                   "roads\tother.xlsx\treview\tTh\tthe roads' entry\n")
        status, output, written = self.run_known(pressure, by_hand, write=True)
        self.assertEqual(status, 0, output)
        self.assertIn("# read by hand", written)
        status, output, written = self.run_known(pressure, written, write=True)
        self.assertEqual(written.count("# listed kept, then read by hand"), 1, written)
        self.assertEqual(written.count("# read by hand"), 1, written)
        self.assertIn(KNOWN_P.format(road="*"), written)
        self.assertIn("column\tother.csv\t*\tglasses\t@E\tP\tanother file's column\n", written)
        self.assertIn("roads\tother.xlsx\treview\tTh\tthe roads' entry\n", written)
        self.assertNotIn("mended since", written)
        # The list written lets the tree pass.
        status, output, _ = self.run_known(pressure, written)
        self.assertEqual(status, 0, output)



# A water's carbonate given as CaCO3 and its nitrate as N, the table's code for no value -1.
WATER = "Sample,CO3,NO3-N,Cl,SO4\nW1,100,2,30,12\nW2,50,1,20,14\nW3,20,-1,10,16\n"
WATER_TRUTH = "\n".join(["file\tglass.csv", "table\twaters", "header\t1", "analyses\t2-4", "missing\t-1",
                          "col\tSample\tname", "col\tCO3\tCO3 mg/L as CaCO3", "col\tNO3-N\tNO3 mg/L as N",
                          "col\tCl\tCl mg/L", "col\tSO4\tSO4 mg/L"]) + "\n"
AS_CO3 = 60.008 / 100.0869
AS_NO3 = (14.007 + 3 * 15.999) / 14.007


class TruthCheckEdges(unittest.TestCase):
    """The judge at the edges of what it counts: each basis by its own factor, a code for no
    value however it was converted, a column read as another variable in a fifth of its
    analyses, and a base that took fewer rows that are no analyses."""

    run_check = TruthCheck.run_check
    counts = TruthCheck.counts

    def water(self, co3=AS_CO3, no3=AS_NO3, code=None):
        samples = {"W1": {"CO3": 100 * co3, "NO3": 2 * no3, "Cl": 30.0, "SO4": 12.0},
                   "W2": {"CO3": 50 * co3, "NO3": 1 * no3, "Cl": 20.0, "SO4": 14.0},
                   "W3": {"CO3": 20 * co3, "Cl": 10.0, "SO4": 16.0}}
        if code is not None:
            samples["W3"]["NO3"] = code
        return self.run_check(facts(samples, variables=("CO3", "NO3", "Cl", "SO4")), file_text=WATER, truth_text=WATER_TRUTH)

    def test_each_basis_is_judged_by_its_own_factor(self):
        status, output, details = self.water()
        self.assertEqual(status, 0, output + details)
        self.assertEqual(self.counts(output)["columns right"], 4, details)
        # The carbonate converted by the bicarbonate's factor, the nitrate left as N.
        for what, co3, no3 in (("CO3 by HCO3's factor", 2 * 61.0168 / 100.0869, AS_NO3), ("NO3 as N", AS_CO3, 1.0)):
            with self.subTest(what):
                status, output, details = self.water(co3=co3, no3=no3)
                self.assertEqual(self.counts(output)["columns right"], 3, details)

    def test_each_unit_word_and_basis_gives_its_own_factor(self):
        spec = importlib.util.spec_from_file_location("truth_check", CHECK)
        check = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(check)
        hco3, caco3, ca = 61.0168, 100.0869, 40.078
        cases = [
            # the truth, the kind, the factor from a figure to the stored value (None: none known)
            ("HCO3 mg/L as CaCO3", "water", 2 * hco3 / caco3),  # two bicarbonates to a carbonate
            ("CO3 mg/L as CaCO3", "water", 60.008 / caco3),
            ("HCO3 mg/L as HCO3", "water", 1.0),
            ("Ca mg/L as CaCO3", "water", ca / caco3),
            ("HCO3 meq/L", "water", hco3),
            ("Ca mmol/L", "water", ca),
            ("Ca mM", "water", ca),
            ("Ca uM", "water", ca / 1000),
            # Millimetres are no millimoles, whatever their case.
            ("Ca mm", "water", None),
            ("Ca MM", "water", None),
            ("Ca ppb", "water", 1e-3),
            ("SiO2 wt%", "rock", 1.0),
            ("Na wt%", "rock", 1e4),
            ("La ng/g", "rock", 1e-3),
        ]
        for text, kind, expected in cases:
            with self.subTest(text):
                factor, _ = check.stored_factor(check.Truth(text), kind)
                if expected is None:
                    self.assertIsNone(factor)
                else:
                    self.assertAlmostEqual(factor, expected, delta=2e-3 * expected)

    def test_a_column_whose_measured_zeros_became_no_value_is_not_read_right(self):
        file_text = "Sample,SiO2,Na2O,Cr2O3\nA1,47.61,2.43,0\nA2,50.12,3.10,0.02\nA3,55.40,3.90,0\n"
        truth_text = "\n".join(["file\tglass.csv", "table\tglasses", "header\t1", "analyses\t2-4",
                                 "col\tSample\tname", "col\tSiO2\tSiO2 wt%", "col\tNa2O\tNa2O wt%",
                                 "col\tCr2O3\tCr2O3 wt%"]) + "\n"
        kept = {"A1": {"SiO2": 47.61, "Na2O": 2.43, "Cr2O3": 0.0}, "A2": {"SiO2": 50.12, "Na2O": 3.10, "Cr2O3": 0.02},
                "A3": {"SiO2": 55.40, "Na2O": 3.90, "Cr2O3": 0.0}}
        dropped = changed(kept, Cr2O3=None)
        dropped["A2"]["Cr2O3"] = 0.02
        status, output, details = self.run_check(facts(kept), file_text=file_text, truth_text=truth_text)
        self.assertEqual(self.counts(output)["columns right"], 3, details)
        status, output, details = self.run_check(facts(dropped), file_text=file_text, truth_text=truth_text)
        self.assertEqual(self.counts(output)["columns right"], 2, details)
        self.assertIn("ZEROS  'Cr2O3' (Cr2O3 wt%): 2 measured 0 stored as no value", details)
        # Kept, zeros and all, under its own header: unread, its zeros not dropped.
        headed = file_text.replace("Cr2O3\n", "Cr2O3 (wt%)\n")
        status, output, details = self.run_check(facts(changed(kept, Cr2O3=("Cr2O3 (wt%)", 1.0))), file_text=headed,
                                                 truth_text=truth_text.replace("col\tCr2O3\t", "col\tCr2O3 (wt%)\t"))
        self.assertEqual((self.counts(output)["columns right"], self.counts(output)["columns unread"]), (2, 1), details)
        self.assertIn("unread 'Cr2O3 (wt%)' (Cr2O3 wt%): right in 0 of 1; kept as Cr2O3 (wt%)", details)
        # Against a base that kept them, a regression.
        status, output, details = self.run_check(facts(dropped), base=facts(kept), file_text=file_text,
                                                 truth_text=truth_text)
        self.assertEqual(status, 1, output)
        self.assertIn("@D 'Cr2O3' right -> zeros dropped", output)
        self.assertIn("LOSS measured 0 lost: glass.csv [csv window] [glasses] 'Cr2O3': 2", output)

    def test_a_code_for_no_value_fails_as_written_or_converted(self):
        for what, code in (("as written", -1.0), ("converted through its basis", -1.0 * AS_NO3)):
            with self.subTest(what):
                status, output, details = self.water(code=code)
                self.assertEqual(status, 1, output + details)
                self.assertIn("the code for no value stored as NO3 in 1 analyses", details)

    def test_a_column_read_as_another_variable_in_a_fifth_of_its_analyses_fails(self):
        rows = "".join(f"A{k},{45 + k}.1,{2 + k / 10:.2f}\n" for k in range(1, 11))
        file_text = "Sample,SiO2,Na2O\n" + rows
        truth_text = "\n".join(["file\tglass.csv", "table\tglasses", "header\t1", "analyses\t2-11",
                                 "col\tSample\tname", "col\tSiO2\tSiO2 wt%", "col\tNa2O\tNa2O wt%"]) + "\n"
        for wrong, status_expected in ((2, 0), (3, 1), (5, 1)):
            with self.subTest(wrong=wrong):
                samples = {}
                for k in range(1, 11):
                    na2o = round(2 + k / 10, 2)
                    samples[f"A{k}"] = {"SiO2": 45 + k + 0.1, "K2O" if k <= wrong else "Na2O": na2o}
                status, output, details = self.run_check(facts(samples), file_text=file_text, truth_text=truth_text)
                self.assertEqual(status, status_expected, output + details)
                if status_expected:
                    self.assertIn(f"'Na2O' (Na2O wt%) read as K2O ({wrong}) in {wrong} of 10 analyses", details)

    def test_more_rows_that_are_no_analyses_than_the_base_fails(self):
        with_mean = dict(ROWS)
        with_mean["Mean"] = {"SiO2": 51.04, "Na2O": 3.14, "Na": 23318.0, "Pressure": 250.0, "T": 1056.7,
                             "SD": 0.2603}
        status, output, details = self.run_check(facts(with_mean), base=facts(ROWS))
        self.assertEqual(status, 1, output + details)
        self.assertIn("worse: glass.csv [csv window]", output)
        self.assertIn("no analysis, now a sample", output)
        status, output, _ = self.run_check(facts(ROWS), base=facts(with_mean))
        self.assertEqual(status, 0, output)

    def test_a_record_takes_the_sample_that_holds_most_of_its_figures(self):
        # A reference material's preferred values right above the laboratory's analysis of it,
        # most of their figures the same: the base stored both, the tree the analysis alone,
        # which is no loss.
        file_text = FILE.replace("A2,", "Preferred,50.00,3.10,2.2997,300,1100,0.3101\nA2,", 1)
        truth_text = TRUTH.replace("analyses\t2-4", "analyses\t2, 4-5")
        preferred = {"SiO2": 50.0, "Na2O": 3.10, "Na": 22997.0, "Pressure": 300.0, "T": 1100.0, "SD": 0.3101}
        with_preferred = {"A1": ROWS["A1"], "Preferred": preferred, "A2": ROWS["A2"], "A3": ROWS["A3"]}
        status, output, details = self.run_check(facts(ROWS), base=facts(with_preferred), file_text=file_text,
                                                 truth_text=truth_text)
        self.assertEqual(status, 0, output + details)
        self.assertNotIn("LOSS", output)

    def test_a_table_spans_only_the_rows_it_is_given(self):
        # A block of reference values above the analyses' header: its one row is no analysis,
        # and the analyses below are no records of it.
        file_text = ",SiO2,Na2O\nPreferred,50.00,3.00\n" + FILE
        glasses = TRUTH.split("table\tglasses\n", 1)[1].replace("header\t1", "header\t3").replace(
            "analyses\t2-4", "analyses\t4-6")
        truth_text = "\n".join([
            "file\tglass.csv", "kind\tglass", "table\treference values", "header\t1", "rows\t2",
            "col\tSiO2\tSiO2 wt%", "col\tNa2O\tNa2O wt%", "table\tglasses",
        ]) + "\n" + glasses
        with_reference = dict(ROWS)
        with_reference["Preferred"] = {"SiO2": 50.0, "Na2O": 3.0}
        status, output, details = self.run_check(facts(with_reference), file_text=file_text, truth_text=truth_text)
        counts = self.counts(output)
        self.assertEqual((counts["analyses"], counts["taken"], counts["lost"]), (3, 3, 0), output + details)
        self.assertEqual(counts["not analyses"], 1, output + details)


# A water portal's long table with no sample column: the site with its date is the sample; each
# line gives its fraction and its unit (zinc in ug/l on some lines, mg/l on others); W2's zinc is
# given twice in one fraction (the file cannot say which line is which); W3's only line is a pH;
# the table writes -1 for "not measured".
LONG = (
    "site,date,parameter,fraction,value,unit\n"
    "W1,2020-01-01,Calcium,Dissolved,40.1,mg/l\n"
    "W1,2020-01-01,Calcium,Total,42.5,mg/l\n"
    "W1,2020-01-01,Zinc,Dissolved,208,ug/l\n"
    "W1,2020-01-01,pH,,7.1,None\n"
    "W2,2020-01-01,Calcium,Dissolved,30.2,mg/l\n"
    "W2,2020-01-01,Calcium,Total,31.0,mg/l\n"
    "W2,2020-01-01,Zinc,Dissolved,0.150,mg/l\n"
    "W2,2020-01-01,Zinc,Dissolved,0.160,mg/l\n"
    "W3,2020-01-01,pH,,6.5,None\n"
    "W1,2020-02-01,Calcium,Dissolved,41.0,mg/l\n"
    "W1,2020-02-01,Zinc,Dissolved,190,ug/l\n"
    "W1,2020-02-01,Calcium,Total,-1,mg/l\n"
)
LONG_TRUTH = "\n".join([
    "file\tglass.csv", "kind\twater", "table\tmetals", "layout\tlong", "header\t1", "sample\tsite, date",
    "parameter\tparameter", "value\tvalue", "unit\tunit", "fraction\tfraction", "missing\t-1",
    "param\tCalcium\tCa mg/L", "param\tZinc\tZn mg/L", "param\tpH\tother pH",
]) + "\n"
# The import's reading: each site and date a sample, the dissolved calcium as Ca and the total
# kept apart under its own header, zinc converted to mg/L, a repeated line's first figure kept.
LONG_ROWS = {
    "W1 2020-01-01": {"Ca": 40.1, "Calcium, Total (mg/l)": 42.5, "Zn": 0.208, "pH": 7.1},
    "W2 2020-01-01": {"Ca": 30.2, "Calcium, Total (mg/l)": 31.0, "Zn": 0.150},
    "W1 2020-02-01": {"Ca": 41.0, "Zn": 0.190},
}


class LongTables(unittest.TestCase):
    """A long table's analyses are its distinct samples of chemistry, found by name or figures;
    each parameter in each fraction is a column, each line judged in its own unit."""

    run_check = TruthCheck.run_check
    counts = TruthCheck.counts

    def check(self, rows, base=None, truth_text=LONG_TRUTH):
        return self.run_check(facts(rows, variables=("Ca", "Zn")), base=None if base is None else
                              facts(base, variables=("Ca", "Zn")), file_text=LONG, truth_text=truth_text)

    def test_samples_and_columns_are_counted_by_what_the_lines_give(self):
        renamed = {f"Sample {k}": values for k, values in enumerate(LONG_ROWS.values(), start=1)}
        cases = [
            # what, the road's samples, (taken, lost, not analyses, from nowhere), (right, unread), finding
            ("sound", LONG_ROWS, (3, 0, 0, 0), (2, 1), "unread parameter 'Calcium [Total]' (Ca mg/L)"),
            ("named otherwise, found by figures", renamed, (3, 0, 0, 0), (2, 1), None),
            ("a repeated line's other figure kept",
             dict(LONG_ROWS, **{"W2 2020-01-01": dict(LONG_ROWS["W2 2020-01-01"], Zn=0.160)}), (3, 0, 0, 0), (2, 1),
             None),
            ("the total read as the element, the dissolved kept apart",
             {name: {"Ca": values.get("Calcium, Total (mg/l)", values["Ca"]), "Zn": values["Zn"]}
              for name, values in LONG_ROWS.items()}, (3, 0, 0, 0), (2, 1),
             "unread parameter 'Calcium [Dissolved]' (Ca mg/L): right in 1 of 3"),
            # Zinc stored as each line writes it: in ug/L where the line says ug/l.
            ("a line's unit not applied",
             dict(LONG_ROWS, **{"W1 2020-01-01": dict(LONG_ROWS["W1 2020-01-01"], Zn=208.0),
                                "W1 2020-02-01": dict(LONG_ROWS["W1 2020-02-01"], Zn=190.0)}), (3, 0, 0, 0), (1, 2),
             "unread parameter 'Zinc [Dissolved]' (Zn mg/L): right in 1 of 3"),
            ("a sample of a pH alone", dict(LONG_ROWS, **{"W3 2020-01-01": {"pH": 6.5}}), (3, 0, 1, 0), (2, 1),
             "samples of lines that are no chemistry (1): W3 / 2020-01-01"),
            ("an analysis lost", {k: v for k, v in LONG_ROWS.items() if k != "W1 2020-02-01"}, (2, 1, 0, 0), (2, 1),
             "analyses lost (1): W1 / 2020-02-01"),
            ("a sample of every line", dict(LONG_ROWS, **{"Row 12": {"Zn": 0.5}}), (3, 0, 0, 1), (2, 1),
             "samples that stand for no analysis (1): Row 12"),
        ]
        for what, rows, found, columns, finding in cases:
            with self.subTest(what):
                status, output, details = self.check(rows)
                self.assertEqual(status, 0, output + details)
                counts = self.counts(output)
                self.assertEqual(counts["analyses"], 3, details)
                self.assertEqual((counts["taken"], counts["lost"], counts["not analyses"], counts["from nowhere"]),
                                 found, details)
                self.assertEqual((counts["columns right"], counts["columns unread"]), columns, details)
                if finding:
                    self.assertIn(finding, details)

    def test_a_fraction_named_by_the_truth_is_judged_by_its_own_line(self):
        # The total calcium is no concentration of the water the truth judges: only the
        # dissolved lines are Ca.
        truth_text = LONG_TRUTH.replace("param\tCalcium\tCa mg/L",
                                        "param\tCalcium\tTotal\tother calcium of the unfiltered water\n"
                                        "param\tCalcium\tCa mg/L")
        status, output, details = self.check(LONG_ROWS, truth_text=truth_text)
        self.assertEqual(status, 0, output + details)
        counts = self.counts(output)
        self.assertEqual((counts["columns right"], counts["columns unread"]), (2, 0), details)

    def test_the_base_is_compared_analysis_by_analysis_and_value_by_value(self):
        without = {k: v for k, v in LONG_ROWS.items() if k != "W1 2020-02-01"}
        no_ca = {name: {k: v for k, v in values.items() if k != "Ca"} for name, values in LONG_ROWS.items()}
        cases = [
            # what, the base's samples, the tree's, the exit status, what the gate says
            ("an analysis lost", LONG_ROWS, without, 1,
             "LOSS analysis lost: glass.csv [csv window] [metals] row W1 / 2020-02-01: 1"),
            ("a column lost", LONG_ROWS, no_ca, 1,
             "LOSS value lost: glass.csv [csv window] [metals] 'Calcium [Dissolved]': 3"),
            ("a column lost, row by row", LONG_ROWS, no_ca, 1,
             "[metals] Calcium [Dissolved] 'Calcium [Dissolved]' right -> unread"),
            ("a sample of no chemistry left out", dict(LONG_ROWS, **{"W3 2020-01-01": {"pH": 6.5}}), LONG_ROWS, 0,
             "mend: glass.csv: no analysis 1"),
            ("a code for no value left out",
             dict(LONG_ROWS, **{"W1 2020-02-01": dict(LONG_ROWS["W1 2020-02-01"], **{"Calcium, Total (mg/l)": -1.0})}),
             LONG_ROWS, 0, "mend: glass.csv: code 1"),
            ("an analysis found again", without, LONG_ROWS, 0, "0 worse"),
            # W2's zinc lines in mg/l stored by the base converted to the other lines' ug/l, under
            # that unit's header: traced to their lines, and read as Zn now.
            ("a line stored in its parameter's other unit, read now",
             dict(LONG_ROWS, **{"W2 2020-01-01": {"Ca": 30.2, "Calcium, Total (mg/l)": 31.0, "Zinc (ug/l)": 150.0}}),
             LONG_ROWS, 0, "mend: glass.csv: wrong reading"),
            ("a figure of no line under such a header",
             dict(LONG_ROWS, **{"W2 2020-01-01": {"Ca": 30.2, "Calcium, Total (mg/l)": 31.0, "Zinc (ug/l)": 151.0}}),
             LONG_ROWS, 1, "LOSS value of no cell lost"),
        ]
        for what, base, tree, expected, words in cases:
            with self.subTest(what):
                status, output, details = self.check(tree, base=base)
                self.assertEqual(status, expected, output)
                self.assertIn(words, output)


# An ICP block with its samples in columns: each site's two replicates and their mean, and a
# limit column; S1's second replicate found nothing of calcium.
TURNED = (
    "measurement,dl_mg_l,S1_a,S1_b,S1_avg,S2_a,S2_b,S2_avg\n"
    "Ca 315.887-R,0.01,7.70,,7.70,12.1,12.5,12.3\n"
    "Mg 279.553-R,0.02,2.40,2.42,2.41,3.1,3.3,3.2\n"
)
TURNED_TRUTH = "\n".join([
    "file\tglass.csv", "kind\twater", "table\ticp", "orientation\tcolumns", "header\tA",
    "named\tS1_a, S1_b, S2_a, S2_b", "col\tmeasurement\tname", "col\tCa 315.887-R\tCa mg/L",
    "col\tMg 279.553-R\tMg mg/L",
]) + "\n"
TURNED_ROWS = {"S1_a": {"Ca": 7.70, "Mg": 2.40}, "S1_b": {"Mg": 2.42}, "S2_a": {"Ca": 12.1, "Mg": 3.1},
               "S2_b": {"Ca": 12.5, "Mg": 3.3}}


class TurnedBlocks(unittest.TestCase):
    """A block with its samples in columns, its analyses named by their column headers: each is
    the sample of its name where that sample holds its figures, else found by its figures."""

    run_check = TruthCheck.run_check
    counts = TruthCheck.counts

    def test_each_column_is_the_sample_of_its_header(self):
        s1_avg = {"Ca": 7.70, "Mg": 2.41}
        cases = [
            # what, the road's samples, (taken, lost, not analyses, from nowhere), finding
            ("sound", TURNED_ROWS, (4, 0, 0, 0), None),
            ("named otherwise, found by figures",
             {f"Column {k}": values for k, values in enumerate(TURNED_ROWS.values(), start=3)}, (4, 0, 0, 0), None),
            ("a mean imported too", dict(TURNED_ROWS, S1_avg=s1_avg), (4, 0, 1, 0),
             "columns taken as analyses that are none (1): E S1_avg"),
            # The mean shares the lost replicate's calcium: by figures alone it would stand for it.
            ("a replicate lost, its mean kept",
             dict({k: v for k, v in TURNED_ROWS.items() if k != "S1_a"}, S1_avg=s1_avg), (3, 1, 1, 0),
             "analyses lost (1): columns C S1_a"),
            ("a sample under a header whose figures are another's",
             {"S1_a": TURNED_ROWS["S2_a"], "S1_b": TURNED_ROWS["S1_b"], "S2_a": TURNED_ROWS["S1_a"],
              "S2_b": TURNED_ROWS["S2_b"]}, (4, 0, 0, 0), None),
        ]
        for what, rows, found, finding in cases:
            with self.subTest(what):
                status, output, details = self.run_check(facts(rows, variables=("Ca", "Mg")), file_text=TURNED,
                                                         truth_text=TURNED_TRUTH)
                self.assertEqual(status, 0, output + details)
                counts = self.counts(output)
                self.assertEqual(counts["analyses"], 4, details)
                self.assertEqual((counts["taken"], counts["lost"], counts["not analyses"], counts["from nowhere"]),
                                 found, details)
                self.assertEqual(counts["columns right"], 2, details)
                if finding:
                    self.assertIn(finding, details)

    def test_a_name_the_block_does_not_head_is_said(self):
        truth_text = TURNED_TRUTH.replace("S2_b", "S3_b")
        status, output, details = self.run_check(facts(TURNED_ROWS, variables=("Ca", "Mg")), file_text=TURNED,
                                                 truth_text=truth_text)
        self.assertIn("truth: no column named 'S3_b'", details)
        self.assertEqual(self.counts(output)["analyses"], 3, details)


# Two analytical routines of one spinel side by side in each row, each repeating the oxides.
ROUTINES = (
    "Sample,SiO2,MgO,Al2O3,SiO2,MgO,Al2O3\n"
    "S1,0.11,19.52,55.31,0.13,19.77,55.02\n"
    "S2,0.09,18.44,52.96,0.08,18.61,53.35\n"
    "S3,0.21,20.03,57.12,0.19,20.31,56.84\n"
)
ROUTINES_TRUTH = "\n".join([
    "file\tglass.csv",
    "kind\tmineral",
    "table\troutine 1",
    "header\t1",
    "analyses\t2-4",
    "col\tSample\tname",
    "col\t@B SiO2\tSiO2 wt%",
    "col\t@C MgO\tMgO wt%",
    "col\t@D Al2O3\tAl2O3 wt%",
    "table\troutine 2",
    "header\t1",
    "analyses\t2-4",
    "col\tSample\tname",
    "col\t@E SiO2\tSiO2 wt%",
    "col\t@F MgO\tMgO wt%",
    "col\t@G Al2O3\tAl2O3 wt%",
]) + "\n"


class TablesOverTheSameRows(unittest.TestCase):
    """Tables over the same rows of a sheet (routines side by side): each record is judged by its
    own table's figures, a sample stands for one record of them, and the samples that stand for
    none are counted once for the sheet."""

    run_check = TruthCheck.run_check
    counts = TruthCheck.counts

    def test_each_routine_is_an_analysis_of_its_own(self):
        keys = ("SiO2", "MgO", "Al2O3")
        split, numbered = {}, {}
        for line in ROUTINES.splitlines()[1:]:
            name, *figures = line.split(",")
            first, second = [float(f) for f in figures[:3]], [float(f) for f in figures[3:]]
            split[f"{name} (1)"] = dict(zip(keys, first))
            split[f"{name} (2)"] = dict(zip(keys, second))
            numbered[name] = dict(zip(keys, first), **{f"{k} (2)": v for k, v in zip(keys, second)})
        cases = [
            # what, the road's samples, (taken, lost, from nowhere), columns right, unread
            ("each routine a sample", split, (6, 0, 0), 6, 0),
            ("the second routine numbered inside the first's sample", numbered, (3, 3, 0), 3, 0),
            ("a sample of neither", dict(split, Extra={"SiO2": 40.1, "MgO": 1.2, "Al2O3": 3.3}), (6, 0, 1), 6, 0),
        ]
        for what, rows, found, right, unread in cases:
            with self.subTest(what):
                status, output, details = self.run_check(facts(rows, variables=keys), file_text=ROUTINES,
                                                         truth_text=ROUTINES_TRUTH)
                counts = self.counts(output)
                self.assertEqual(counts["analyses"], 6, details)
                self.assertEqual((counts["taken"], counts["lost"], counts["from nowhere"]), found, details)
                self.assertEqual((counts["columns right"], counts["columns unread"]), (right, unread), details)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
