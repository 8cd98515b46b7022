#!/usr/bin/env python3
"""The value gate's decision (scripts/value_gate.sh), run end to end on small facts of a base and a
tree written here: its exit status is 0 on a sound tree and on a tree whose every loss the column
truth names a mend (a row that is no analysis, a code for no value, a column that is no variable),
each mend listed; and 1 on each planted fault, with the line that names it: a road reading a header
its own way, a measured 0 made no value, a real analysis dropped, a unit changed, a file the tree
no longer reads, a value lost from a file no truth judges, and a list of what is still read wrong
grown past its recorded number. And the base the gate finds by itself: the last landed commit of
main, named by main's oldest reflog entry, from a work tree too; --base overrides it; where neither
says, it stops.

usage: value_gate_script_test.py VALUE_GATE_SH
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None
REPO = None

# Three waters and the deviation row under them; the 0 of W1's Cl and W2's Mg are measured.
WATERS = "Sample,Ca,Mg,Cl,NO3,pH,Note,F\nW1,46.0,12.0,0,3.1,7.2,spring,0.4\nW2,51.0,0,14.0,0,7.4,well,0.3\n" \
         "W3,40.0,9.5,11.0,2.2,7.1,creek,0.2\nSD,0.5,0.2,0.3,0.1,0.05,,0.01\n"
WATERS_TRUTH = "\n".join([
    "file\tgate_waters.csv", "kind\twater", "table\twaters", "header\t1", "analyses\t2-4",
    "col\tSample\tname", "col\tCa\tCa mg/L", "col\tMg\tMg mg/L", "col\tCl\tCl mg/L", "col\tNO3\tNO3 mg/L",
    "col\tpH\tother pH", "col\tNote\ttext where sampled", "col\tF\tF- mg/L"]) + "\n"
# A table that writes 0 for "not measured".
WELLS = "Well,Ca,Cl\nB1,30.0,0\nB2,0,8.5\nB3,35.5,9.0\n"
WELLS_TRUTH = "\n".join([
    "file\tgate_wells.csv", "kind\twater", "table\twells", "header\t1", "analyses\t2-4", "missing\t0",
    "col\tWell\tname", "col\tCa\tCa mg/L", "col\tCl\tCl mg/L"]) + "\n"

BASE_WATERS = {
    "W1": {"Ca": 46.0, "Mg": 12.0, "Cl": 0.0, "NO3": 3.1, "pH": 7.2},
    "W2": {"Ca": 51.0, "Mg": 0.0, "Cl": 14.0, "NO3": 0.0, "pH": 7.4},
    "W3": {"Ca": 40.0, "Mg": 9.5, "Cl": 11.0, "NO3": 2.2, "pH": 7.1},
    "SD": {"Ca": 0.5, "Mg": 0.2, "Cl": 0.3, "NO3": 0.1, "pH": 0.05},
}
BASE_WELLS = {"B1": {"Ca": 30.0}, "B2": {"Cl": 8.5}, "B3": {"Ca": 35.5, "Cl": 9.0}}
# A base that stored the wells' codes as figures.
CODES_STORED = {"B1": {"Ca": 30.0, "Cl": 0.0}, "B2": {"Ca": 0.0, "Cl": 8.5}, "B3": {"Ca": 35.5, "Cl": 9.0}}
# A file no truth judges: any value it loses fails.
BASE_LOOSE = {"R-1": {"SiO2": 48.2, "MgO": 7.9}, "R-2": {"SiO2": 51.0, "MgO": 6.1}}
VARIABLES = {"Ca", "Mg", "Cl", "NO3", "SiO2", "MgO"}
ROADS = ("csv window", "csv file")


def road_facts(file, road, samples):
    lines = [f"R\t{file}\t{road}\tdatasets\t1", f"D\t{file}\t{road}\tdata\tsamples\t{len(samples)}"]
    keys = {}
    for name, values in samples.items():
        lines.append(f"N\t{file}\t{road}\tdata\t{name}")
        for key, value in values.items():
            lines.append(f"V\t{file}\t{road}\tdata\t{name}\t{key}\t{value!r}")
            keys[key] = keys.get(key, 0) + 1
    for key, n in keys.items():
        lines.append(f"K\t{file}\t{road}\tdata\t{key}\t{'variable' if key in VARIABLES else 'chemistry'}\t{n}")
    return lines


def facts(files):
    """{file: {road: samples}} as the reading program writes them, each file's lines together."""
    lines = []
    for file, roads in files.items():
        for road, samples in roads.items():
            lines += road_facts(file, road, samples)
    return "\n".join(lines) + "\n"


def every_road(samples):
    return {road: samples for road in ROADS}


def base_files(wells=BASE_WELLS):
    return {"gate_waters.csv": every_road(BASE_WATERS), "gate_wells.csv": every_road(wells),
            "gate_loose.csv": every_road(BASE_LOOSE)}


def edited(samples, drop_samples=(), drop_keys=(), **changes):
    """The samples without some samples, without some keys everywhere, or with a sample's values
    changed: NAME={key: value or None}."""
    out = {}
    for name, values in samples.items():
        if name in drop_samples:
            continue
        values = {k: v for k, v in values.items() if k not in drop_keys}
        for key, value in changes.get(name, {}).items():
            if value is None:
                values.pop(key, None)
            else:
                values[key] = value
        out[name] = values
    return out


def run(args, cwd=None, env=None):
    return subprocess.run(["bash"] + args, capture_output=True, text=True, cwd=cwd, env=env)


class Decision(unittest.TestCase):
    def gate(self, tree, known_entries=(), known_count=0, base=None, extra=(), truths=()):
        """`extra`: more files of the corpus, (name, text, truth); `truths`: truths of files the
        corpus does not hold (the gate's own cases), (name, truth)."""
        return self.gate_facts(facts(base or base_files()), facts(tree), known_entries, known_count, extra, truths)

    def gate_facts(self, base_facts, tree_facts, known_entries=(), known_count=0, extra=(), truths=()):
        with tempfile.TemporaryDirectory() as folder:
            corpus, truth = os.path.join(folder, "corpus"), os.path.join(folder, "truth")
            os.makedirs(corpus)
            os.makedirs(truth)
            files = (("gate_waters.csv", WATERS, WATERS_TRUTH), ("gate_wells.csv", WELLS, WELLS_TRUTH)) + tuple(extra)
            for name, text, _ in files:
                with open(os.path.join(corpus, name), "w") as stream:
                    stream.write(text)
            for name, text in tuple((name, t) for name, _, t in files) + tuple(truths):
                with open(os.path.join(truth, name + ".truth"), "w", encoding="utf-8") as stream:
                    stream.write(text)
            paths = {}
            for label, text in (("base", base_facts), ("tree", tree_facts)):
                paths[label] = os.path.join(folder, f"{label}.tsv")
                with open(paths[label], "w") as stream:
                    stream.write(text)
            known = os.path.join(folder, "known_wrong.txt")
            with open(known, "w") as stream:
                for entry in known_entries:
                    stream.write(entry + "\n")
            with open(os.path.join(folder, "known_count.txt"), "w") as stream:
                stream.write(f"# the number\n{known_count}\n")
            result = run([SCRIPT, "--base", "the-base", "--facts", paths["base"], paths["tree"],
                          "--corpus", corpus, "--truth", truth, "--known", known, "--out", os.path.join(folder, "out")])
        return result.returncode, result.stdout + result.stderr

    def test_the_sound_tree_passes(self):
        status, output = self.gate(base_files())
        self.assertEqual(status, 0, output)
        self.assertIn("value gate: base the-base, given by --base the-base", output)
        self.assertIn("losses against the base: 0 failing", output)
        self.assertIn("value gate: passes (exit 0)", output)

    def test_what_the_truth_names_none_is_a_mend_listed(self):
        tree = base_files()
        # The deviation row, the pH (no variable) and the wells' codes for no value, left out.
        tree["gate_waters.csv"] = every_road(edited(BASE_WATERS, drop_samples=("SD",), drop_keys=("pH",)))
        status, output = self.gate(tree, base=base_files(CODES_STORED))
        self.assertEqual(status, 0, output)
        for line in ("mend: gate_waters.csv: no analysis 2, no variable 6", "mend: gate_wells.csv: code 4",
                     "mends 12 (no analysis 2, code 4, no variable 6)"):
            self.assertIn(line, output)

    def test_a_sample_no_row_found_loses_no_variable_under_a_column_the_truth_names_text(self):
        # A sample of the waters' table that stands for none of its rows (no figure of its own): the
        # base stored its Note as a figure, which the tree keeps as the text it is.
        blank = dict(BASE_WATERS, Blank={"Note": 0.0, "Ca": 1.5})
        base = dict(base_files(), **{"gate_waters.csv": every_road(blank)})
        tree = dict(base_files(), **{"gate_waters.csv": every_road(edited(blank, Blank={"Note": None}))})
        status, output = self.gate(tree, base=base)
        self.assertEqual(status, 0, output)
        self.assertIn("mend: gate_waters.csv: no variable 2", output)
        # A variable's value of that sample lost still fails.
        tree = dict(base_files(), **{"gate_waters.csv": every_road(edited(blank, Blank={"Ca": None}))})
        status, output = self.gate(tree, base=base)
        self.assertEqual(status, 1, output)
        self.assertIn("LOSS value lost: gate_waters.csv", output)

    def test_a_figure_moved_to_the_other_name_of_its_variable_is_no_loss(self):
        # The base read the waters' F as fluorine; the tree reads it as the fluoride the truth names.
        fluorine = {name: {"F": f} for name, f in (("W1", 0.4), ("W2", 0.3), ("W3", 0.2))}
        as_fluorine = every_road(edited(BASE_WATERS, **fluorine))
        as_fluoride = every_road(edited(BASE_WATERS, **{n: {"F-": v["F"]} for n, v in fluorine.items()}))
        base = dict(base_files(), **{"gate_waters.csv": as_fluorine})
        status, output = self.gate(dict(base_files(), **{"gate_waters.csv": as_fluoride}), base=base)
        self.assertEqual(status, 0, output)
        self.assertIn("wrong reading 6", output)
        # Lost outright, it fails.
        status, output = self.gate(base_files(), base=base)
        self.assertEqual(status, 1, output)
        self.assertIn("value lost", output)

    def test_each_planted_fault_fails_with_the_line_that_names_it(self):
        def with_waters(window, other=None):
            tree = base_files()
            tree["gate_waters.csv"] = {"csv window": window, "csv file": other if other is not None else window}
            return tree

        header_own_way = edited(BASE_WATERS)
        for values in header_own_way.values():
            values["Magnesium"] = values.pop("Mg")
        no_wells = base_files()
        del no_wells["gate_wells.csv"]
        no_loose = base_files()
        del no_loose["gate_loose.csv"]
        loose_lost = base_files()
        loose_lost["gate_loose.csv"] = every_road(edited(BASE_LOOSE, **{"R-2": {"MgO": None}}))
        cases = [
            # what, the tree, the line
            ("a road reading a header its own way", with_waters(BASE_WATERS, header_own_way),
             "roads differ: gate_waters.csv [csv file] against [csv window]: variable Mg -> Magnesium"),
            # The same, already in the base: the roads' judge alone fails it.
            ("a road reading a header its own way, as the base did", with_waters(BASE_WATERS, header_own_way),
             "roads differ: gate_waters.csv [csv file] against [csv window]: variable Mg -> Magnesium",
             with_waters(BASE_WATERS, header_own_way)),
            ("a measured 0 made no value", with_waters(edited(BASE_WATERS, W1={"Cl": None})),
             "LOSS measured 0 lost: gate_waters.csv [csv file] [waters] 'Cl': 1"),
            ("a measured 0 made no value, as a column", with_waters(edited(BASE_WATERS, W1={"Cl": None})),
             "[waters] @D 'Cl' right -> zeros dropped"),
            ("a real analysis dropped", with_waters(edited(BASE_WATERS, drop_samples=("W3",))),
             "LOSS analysis lost: gate_waters.csv [csv window] [waters] row 4: 1"),
            ("a unit changed", with_waters(edited(BASE_WATERS, W1={"Ca": 46000.0}, W2={"Ca": 51000.0},
                                                  W3={"Ca": 40000.0})),
             "LOSS value changed: gate_waters.csv [csv window] [waters] 'Ca': 3"),
            ("a file the tree no longer reads", no_wells, "LOSS analysis lost: gate_wells.csv [csv file] [wells] row 2"),
            ("a file no truth judges the tree no longer reads", no_loose,
             "LOSS sample lost: gate_loose.csv [csv window] dataset data: 2"),
            ("a value lost from a file no truth judges", loose_lost,
             "LOSS value lost: gate_loose.csv [csv window] MgO: 1, e.g. R-2 | MgO: 6.1"),
        ]
        for what, tree, line, *base in cases:
            with self.subTest(what):
                status, output = self.gate(tree, base=base[0] if base else None)
                self.assertEqual(status, 1, output)
                self.assertIn(line, output)
                self.assertIn("value gate: FAILS (exit 1)", output)

    def test_a_value_changed_past_the_ninth_digit_is_no_change_and_before_it_is(self):
        for what, factor, status in (("the tenth digit", 1 + 3e-10, 0), ("the seventh digit", 1 + 3e-7, 1),
                                     ("the fifth digit", 1 + 3e-5, 1)):
            with self.subTest(what):
                tree = base_files()
                tree["gate_waters.csv"] = every_road(edited(BASE_WATERS, W1={"Ca": 46.0 * factor}))
                status_seen, output = self.gate(tree)
                self.assertEqual(status_seen, status, output)
                if status:
                    self.assertIn("LOSS value changed: gate_waters.csv [csv file] [waters] 'Ca': 1", output)

    def test_a_column_converted_off_its_truth_past_the_atomic_weights_rounding_is_no_more_right(self):
        # Charges per litre: the truth converts them by the ions' weights, so a column within their
        # rounding is read right, and one further off is not.
        meq = "Sample,Ca,Mg\nM1,2.0,1.0\nM2,2.5,1.2\n"
        meq_truth = "\n".join(["file\tgate_meq.csv", "kind\twater", "table\tmeq", "header\t1", "analyses\t2-3",
                               "col\tSample\tname", "col\tCa\tCa meq/L", "col\tMg\tMg meq/L"]) + "\n"
        extra = (("gate_meq.csv", meq, meq_truth),)

        def read(off):
            return every_road({"M1": {"Ca": 2.0 * 20.039 * off, "Mg": 1.0 * 12.1525},
                               "M2": {"Ca": 2.5 * 20.039 * off, "Mg": 1.2 * 12.1525}})

        # The waters' four columns and the wells' two are right on both roads; the charges' two
        # where the calcium is right.
        for what, off, right in (("as the weights give", 1.0, 16), ("0.3 % off", 1.003, 16), ("1 % off", 1.01, 14),
                                 ("3 % off", 1.03, 14)):
            with self.subTest(what):
                files = dict(base_files(), **{"gate_meq.csv": read(off)})
                status, output = self.gate(files, base=files, extra=extra)
                self.assertEqual(status, 0, output)
                self.assertIn(f"columns right {right}, read as another variable 0", output)
        # Right in the base and 3 % off in the tree: worse, and each value changed.
        base = dict(base_files(), **{"gate_meq.csv": read(1.0)})
        status, output = self.gate(dict(base_files(), **{"gate_meq.csv": read(1.03)}), base=base, extra=extra)
        self.assertEqual(status, 1, output)
        self.assertIn("worse: gate_meq.csv [csv file] [meq] @B 'Ca' right -> unread", output)
        self.assertIn("LOSS value changed: gate_meq.csv [csv file] [meq] 'Ca': 2", output)

    def test_a_figure_stored_as_written_where_its_unit_converts_it_is_mended(self):
        # An acid water's charges per litre: a base that stored the figures as written stored no
        # right value, even where the unit changes them by less than a per cent (H+, 1.008 g a
        # charge); the tree converting them mends it.
        acid = "Sample,Ca,H\nA1,2.0,0.5\nA2,2.5,0.8\n"
        acid_truth = "\n".join(["file\tgate_acid.csv", "kind\twater", "table\tacid", "header\t1", "analyses\t2-3",
                                "col\tSample\tname", "col\tCa\tCa meq/L", "col\tH\tH meq/L"]) + "\n"
        as_written = {"A1": {"Ca": 2.0 * 20.039, "H": 0.5}, "A2": {"Ca": 2.5 * 20.039, "H": 0.8}}
        converted = {"A1": {"Ca": 2.0 * 20.039, "H": 0.5 * 1.008}, "A2": {"Ca": 2.5 * 20.039, "H": 0.8 * 1.008}}
        base = dict(base_files(), **{"gate_acid.csv": every_road(as_written)})
        status, output = self.gate(dict(base_files(), **{"gate_acid.csv": every_road(converted)}), base=base,
                                   extra=(("gate_acid.csv", acid, acid_truth),))
        self.assertEqual(status, 0, output)
        self.assertIn("mend: gate_acid.csv: wrong reading 4", output)

    def test_a_value_lost_is_judged_by_its_own_cell_before_another_cell_of_its_figure(self):
        # T1's temperature is its calcium's figure: the calcium lost is a figure of its variable lost.
        twins = "Sample,Ca,Mg,Temp\nT1,12.5,3.1,12.5\nT2,14.0,3.3,11.0\n"
        twins_truth = "\n".join(["file\tgate_twins.csv", "kind\twater", "table\ttwins", "header\t1",
                                 "analyses\t2-3", "col\tSample\tname", "col\tCa\tCa mg/L", "col\tMg\tMg mg/L",
                                 "col\tTemp\tother temperature"]) + "\n"
        base_twins = {"T1": {"Ca": 12.5, "Mg": 3.1, "Temp": 12.5}, "T2": {"Ca": 14.0, "Mg": 3.3, "Temp": 11.0}}
        base = dict(base_files(), **{"gate_twins.csv": every_road(base_twins)})
        extra = (("gate_twins.csv", twins, twins_truth),)
        tree = dict(base, **{"gate_twins.csv": every_road(edited(base_twins, T1={"Ca": None}))})
        status, output = self.gate(tree, base=base, extra=extra)
        self.assertEqual(status, 1, output)
        self.assertIn("LOSS value lost: gate_twins.csv [csv file] [twins] 'Ca': 1", output)
        # The temperature, which the truth names no variable, left out: a mend.
        tree = dict(base, **{"gate_twins.csv": every_road(edited(base_twins, drop_keys=("Temp",)))})
        status, output = self.gate(tree, base=base, extra=extra)
        self.assertEqual(status, 0, output)
        self.assertIn("mend: gate_twins.csv: no variable 4", output)

    def test_a_sample_of_a_judged_table_that_held_values_is_no_analysis_only_where_it_held_none(self):
        # A sample of the waters' table that no row of the file gives: left out, it is lost where
        # it held values, and stood for no analysis where it held none.
        for what, values, status in (("with values", {"Ca": 99.0, "Mg": 1.5}, 1), ("without values", {}, 0)):
            with self.subTest(what):
                base = base_files()
                base["gate_waters.csv"] = every_road(dict(BASE_WATERS, X9=values))
                status_seen, output = self.gate(base_files(), base=base)
                self.assertEqual(status_seen, status, output)
                if status:
                    self.assertIn("LOSS sample lost: gate_waters.csv [csv file] dataset data: 1", output)
                else:
                    self.assertIn("no analysis 2", output)

    def test_a_limit_stored_as_itself_or_its_half_is_traced_to_its_cell(self):
        # A turbidity the truth names no variable, "<0.5" on L1: what a base stored of it, as the
        # limit or as half of it, left out, is a mend; a figure no cell gives is a loss.
        limits = "Sample,Ca,Mg,Turb\nL1,40.0,12.0,<0.5\nL2,41.0,13.0,1.5\n"
        limits_truth = "\n".join(["file\tgate_limits.csv", "kind\twater", "table\tlimits", "header\t1",
                                  "analyses\t2-3", "col\tSample\tname", "col\tCa\tCa mg/L", "col\tMg\tMg mg/L",
                                  "col\tTurb\tother turbidity"]) + "\n"
        extra = (("gate_limits.csv", limits, limits_truth),)
        tree_limits = {"L1": {"Ca": 40.0, "Mg": 12.0}, "L2": {"Ca": 41.0, "Mg": 13.0}}
        for what, stored, status in (("the limit", 0.5, 0), ("half the limit", 0.25, 0), ("a third of it", 0.5 / 3, 1)):
            with self.subTest(what):
                base_limits = edited(tree_limits, L1={"Turb": stored}, L2={"Turb": 1.5})
                base = dict(base_files(), **{"gate_limits.csv": every_road(base_limits)})
                tree = dict(base_files(), **{"gate_limits.csv": every_road(tree_limits)})
                status_seen, output = self.gate(tree, base=base, extra=extra)
                self.assertEqual(status_seen, status, output)
                if status:
                    self.assertIn("LOSS value of no cell lost: gate_limits.csv [csv file] [limits] Turb: 1", output)
                else:
                    self.assertIn("mend: gate_limits.csv: no variable 4", output)

    def test_the_gates_own_cases_are_judged_by_their_truth(self):
        # A case of the gate's own folder (bench/value_gate/cases) with a column truth: an analysis
        # of it lost is named by its row, as the truth judges it.
        case = "metals_sheet_ugl.xlsx"
        with open(os.path.join(REPO, "bench", "value_gate", "truth", case + ".truth"), encoding="utf-8") as stream:
            case_truth = stream.read()
        metals = {"W-1": {"Ba": 0.05, "U": 0.002, "Pb": 0.001, "Sr": 0.4, "Fe": 0.12, "Mn": 0.03, "Zn": 0.005},
                  "W-2": {"Ba": 0.051, "U": 0.003, "Pb": 0.002, "Sr": 0.401, "Fe": 0.121, "Mn": 0.031, "Zn": 0.006}}

        def with_case(samples):
            lines = facts(base_files()).splitlines()
            lines += [line.replace("\tdata\t", "\tmetals / metals\t") for line in
                      road_facts(case, "workbook quick", samples)]
            return "\n".join(lines) + "\n"

        status, output = self.gate_facts(with_case(metals), with_case(edited(metals, drop_samples=("W-2",))),
                                         truths=((case, case_truth),))
        self.assertEqual(status, 1, output)
        self.assertIn(f"LOSS analysis lost: {case} [workbook quick] [metals] row 4: 1", output)

    def test_the_list_of_what_is_still_read_wrong_may_not_grow(self):
        header_own_way = edited(BASE_WATERS)
        for values in header_own_way.values():
            values["Magnesium"] = values.pop("Mg")
        tree = base_files()
        tree["gate_waters.csv"] = {"csv window": BASE_WATERS, "csv file": header_own_way}
        base = dict(tree)
        entry = "roads\tgate_waters.csv\tcsv file\tMg\tsilent one-road reading: the file import reads Mg as Magnesium"
        mends = "mends\tgate_waters.csv\tone reading of the header on every road"
        cases = [
            # what, the list, the number recorded, the exit status, the line
            ("listed, counted, with what mends it", (entry, mends), 1, 0,
             "silent: gate_waters.csv [csv file] Mg: the file import reads Mg as Magnesium"),
            ("the list grown past its number", (entry, mends), 0, 1, "KNOWN LIST: the list grew: 1 entries, 0 recorded"),
            ("an entry whose file says nothing of what mends it", (entry,), 1, 1,
             "KNOWN LIST: no mends line for gate_waters.csv"),
        ]
        for what, entries, count, expected, line in cases:
            with self.subTest(what):
                status, output = self.gate(tree, entries, count, base=base)
                self.assertEqual(status, expected, output)
                self.assertIn(line, output)
                self.assertIn("known faults listed: 1 (0 columns, 1 roads) in 1 files; the list may hold", output)


class Base(unittest.TestCase):
    """The base the gate finds: a repository whose main was made from the landed ref, and commits
    made on main since."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
                        GIT_COMMITTER_EMAIL="t@t", GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def git(self, repo, *args):
        return subprocess.run(["git", "-C", repo] + list(args), capture_output=True, text=True, env=self.env,
                              check=True).stdout.strip()

    def repository(self, from_landed_ref):
        repo = os.path.join(self.folder, "repo")
        os.makedirs(os.path.join(repo, "scripts"))
        shutil.copy(SCRIPT, os.path.join(repo, "scripts", "value_gate.sh"))
        self.git(repo, "init", "-q", "-b", "start")
        self.git(repo, "add", ".")
        self.git(repo, "commit", "-q", "-m", "landed")
        landed = self.git(repo, "rev-parse", "HEAD")
        if from_landed_ref:
            self.git(repo, "update-ref", "refs/in/main", landed)
            self.git(repo, "branch", "main", "refs/in/main")
        else:
            self.git(repo, "branch", "main", "HEAD")
        self.git(repo, "checkout", "-q", "main")
        self.git(repo, "commit", "-q", "--allow-empty", "-m", "work since")
        return repo, landed

    def which(self, repo, *args):
        result = run([os.path.join(repo, "scripts", "value_gate.sh"), "--which-base"] + list(args), env=self.env)
        return result.returncode, result.stdout + result.stderr

    def test_the_last_landed_commit_is_found_from_the_checkout_and_its_work_trees(self):
        repo, landed = self.repository(True)
        tree = os.path.join(self.folder, "tree")
        self.git(repo, "worktree", "add", "-q", "-b", "topic", tree, "main")
        for where in (repo, tree):
            with self.subTest(where=os.path.basename(where)):
                status, output = self.which(where)
                self.assertEqual(status, 0, output)
                self.assertIn(f"value gate: base {landed[:7]}", output)
                self.assertIn(f"({landed}), the last landed commit of main: main's oldest reflog entry", output)

    def test_a_base_given_overrides_and_none_found_stops(self):
        repo, landed = self.repository(False)
        status, output = self.which(repo)
        self.assertEqual(status, 2, output)
        self.assertIn("value gate: no base: main's reflog", output)
        self.assertIn("give it with --base COMMIT", output)
        status, output = self.which(repo, "--base", "main")
        self.assertEqual(status, 0, output)
        self.assertIn("given by --base main", output)
        self.assertNotIn(landed, output)


class Lists(unittest.TestCase):
    """The lists every run reads (bench/value_gate/lists.txt): a checkout whose lists' files stand in the
    folders named after them beside it reads them; one whose files are absent stops, naming the list,
    unless --partial says to judge without them."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.repo = os.path.join(self.folder, "repo")
        os.makedirs(os.path.join(self.repo, "scripts"))
        os.makedirs(os.path.join(self.repo, "bench", "value_gate"))
        shutil.copy(SCRIPT, os.path.join(self.repo, "scripts", "value_gate.sh"))
        with open(os.path.join(self.repo, "bench", "value_gate", "lists.txt"), "w") as stream:
            stream.write("# the lists\nbench/held_files.txt\theld\tVALUE_GATE_TEST_HELD\n")
        with open(os.path.join(self.repo, "bench", "held_files.txt"), "w") as stream:
            stream.write("# a comment\ngate_waters.csv|owner/repo|0123|data/waters.csv\n"
                         "gate_wells.csv|owner/repo|0123|data/wells.csv\n")
        self.facts = os.path.join(self.folder, "facts.tsv")
        with open(self.facts, "w") as stream:
            stream.write(facts(base_files()))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def gate(self, *args):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VARONITE_")}
        result = run([os.path.join(self.repo, "scripts", "value_gate.sh"), "--base", "the-base", "--facts", self.facts,
                      self.facts, "--out", os.path.join(self.folder, "out")] + list(args), env=env)
        return result.returncode, result.stdout + result.stderr

    def test_a_list_whose_files_are_absent_stops_the_gate(self):
        held = os.path.join(self.folder, "held")
        os.makedirs(held)
        with open(os.path.join(held, "gate_waters.csv"), "w") as stream:
            stream.write(WATERS)
        status, output = self.gate()
        self.assertEqual(status, 2, output)
        self.assertIn("value gate: LISTED FILES ABSENT: bench/held_files.txt: 1 of its 2 files absent (gate_wells.csv)",
                      output)
        self.assertIn("value gate: stops (exit 2)", output)
        # Told to, it judges without them, and says so.
        status, output = self.gate("--partial")
        self.assertNotEqual(status, 2, output)
        self.assertIn("value gate: --partial: judged without them, which no landing may be", output)
        self.assertIn("value gate: list bench/held_files.txt: 1 of 2 files, in " + os.path.realpath(held), output)

    def test_a_list_beside_the_checkout_is_read(self):
        held = os.path.join(self.folder, "held")
        os.makedirs(held)
        for name, text in (("gate_waters.csv", WATERS), ("gate_wells.csv", WELLS)):
            with open(os.path.join(held, name), "w") as stream:
                stream.write(text)
        status, output = self.gate()
        self.assertNotEqual(status, 2, output)
        self.assertIn("value gate: list bench/held_files.txt: 2 of 2 files, in " + os.path.realpath(held), output)
        self.assertNotIn("ABSENT", output)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    REPO = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))
    unittest.main()
