#!/usr/bin/python3
"""Writes the workbooks of the layout cases beside this script (CSV cases are written
by hand). Each workbook is tiny and shows one way a real file lays out its analyses.

    /usr/bin/python3 bench/value_gate/cases/layout/make_cases.py
"""
import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))


def save(book, name):
    book.save(os.path.join(HERE, name))


def write_rows(ws, rows, first_row=1):
    for r, values in enumerate(rows, start=first_row):
        for c, value in enumerate(values, start=1):
            if value is not None and value != "":
                ws.cell(row=r, column=c, value=value)


# An ICP-MS batch export: the isotope's mass before its element and the gas mode in
# brackets on the first row, "Conc. [ ppb ]" and its RSD under each on the second.
ICPMS_ELEMENTS = [("139  La  [ He ]", [0.512, 0.731, 1.02]), ("140  Ce  [ He ]", [1.21, 1.66, 2.31]),
                  ("141  Pr  [ He ]", [0.152, 0.209, 0.288]), ("146  Nd  [ He ]", [0.701, 0.962, 1.33]),
                  ("147  Sm  [ He ]", [0.161, 0.221, 0.301]), ("153  Eu  [ He ]", [0.052, 0.071, 0.094]),
                  ("157  Gd  [ He ]", [0.171, 0.236, 0.322]), ("172  Yb  [ No Gas ]", [0.101, 0.139, 0.188])]


def icpms_rows():
    top = ["", "", ""]
    second = ["Sample Name", "Acq. Date-Time", "Type"]
    for name, _ in ICPMS_ELEMENTS:
        top += [name, ""]
        second += ["Conc. [ ppb ]", "Conc. RSD"]
    rows = [top, second]
    for i, sample in enumerate(["W-1", "W-2", "W-3"]):
        row = [sample, "12/03/2024 10:%02d" % (10 + i), "Sample"]
        for _, values in ICPMS_ELEMENTS:
            row += [values[i], 2.5 + i]
        rows.append(row)
    return rows


def icpms_mass_before_element():
    book = openpyxl.Workbook()
    write_rows(book.active, icpms_rows())
    book.active.title = "Sheet1"
    save(book, "icpms_mass_before_element.xlsx")
    with open(os.path.join(HERE, "icpms_mass_before_element.csv"), "w", encoding="utf-8") as out:
        for row in icpms_rows():
            out.write(",".join(str(v) for v in row) + "\n")


# A laboratory workbook whose sheets name each water twice: the laboratory's number
# under "Sample", the field name under "Muestra".
def sample_and_muestra():
    book = openpyxl.Workbook()
    header = ["Sample", "Muestra", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"]
    sheets = {
        "Pozos": [["L-101", "P-01", 61.2, 12.4, 25.1, 3.2, 30.5, 41.0, 210.0],
                  ["L-102", "P-02", 55.8, 10.9, 31.4, 2.9, 38.2, 35.6, 196.0]],
        "Manantiales": [["L-201", "M-01", 42.1, 8.7, 12.3, 1.8, 14.9, 22.4, 160.0],
                        ["L-202", "M-02", 47.5, 9.2, 15.0, 2.1, 18.3, 25.1, 171.0]],
    }
    first = True
    for name, records in sheets.items():
        ws = book.active if first else book.create_sheet()
        first = False
        ws.title = name
        write_rows(ws, [header] + records)
    save(book, "sample_and_muestra.xlsx")


# A water agency's campaign workbook: each year's sheet names its variables over a
# line of units, and starts with stations whose results are all "NA" under headers
# that include "NA" (sodium) and "PROFUNDIDADE" (depth); a last sheet holds the
# correlation matrix of the variables.
CAMPAIGN_HEADER = ["ESTACAO", "DATA", "PROFUNDIDADE", "PH", "TURBIDEZ", "CA", "MG", "NA", "K", "CL", "SO4", "HCO3"]
CAMPAIGN_UNITS = ["", "", "m", "", "NTU", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L", "mg/L"]


def campaign_sheet(ws, title, stations):
    ws.title = title
    rows = [CAMPAIGN_HEADER, CAMPAIGN_UNITS]
    for i, station in enumerate(stations):
        if i < 2:
            rows.append([station, "2019-0%d-15" % (i + 3), "NA"] + ["NA"] * 9)
        else:
            k = i - 2
            rows.append([station, "2019-0%d-15" % (k + 5), 8.0 + k, 7.1 + 0.1 * k, 3.2 + k, 38.0 + 2 * k,
                         9.5 + k, 21.0 + 3 * k, 2.4 + 0.2 * k, 28.0 + 2 * k, 19.0 + k, 150.0 + 5 * k])
    write_rows(ws, rows)


MATRIX_VARIABLES = ["PH", "TURBIDEZ", "CA", "MG", "NA", "K", "CL", "SO4", "HCO3"]


def correlation_rows():
    n = len(MATRIX_VARIABLES)
    rows = [[""] + MATRIX_VARIABLES]
    for i, name in enumerate(MATRIX_VARIABLES):
        row = [name]
        for j in range(n):
            row.append(1 if i == j else round(((i * 7 + j * 3) % 17 - 8) / 10.0 if i < j else ((j * 7 + i * 3) % 17 - 8) / 10.0, 2))
        rows.append(row)
    return rows


def campaign_with_na_records():
    book = openpyxl.Workbook()
    campaign_sheet(book.active, "2019", ["E-01", "E-02", "E-03", "E-04", "E-05", "E-06"])
    campaign_sheet(book.create_sheet(), "2020", ["E-07", "E-08", "E-09", "E-10", "E-11"])
    ws = book.create_sheet()
    ws.title = "Correlacao"
    write_rows(ws, correlation_rows())
    save(book, "campaign_na_records_and_matrix.xlsx")


# A small table whose first record's numbers were stored as text.
def small_table_numbers_as_text():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Datos"
    write_rows(ws, [["Sample", "SiO2", "TiO2", "Al2O3", "MgO", "CaO", "Na2O", "K2O"],
                    ["T-1", "50.1", "1.2", "15.3", "7.9", "10.8", "2.9", "0.6"],
                    ["T-2", 52.4, 1.1, 16.0, 6.1, 9.5, 3.2, 0.9],
                    ["T-3", 55.0, 0.9, 16.6, 4.8, 8.1, 3.6, 1.3],
                    ["T-4", 61.2, 0.7, 16.9, 2.9, 5.6, 4.0, 2.1]])
    save(book, "small_table_numbers_as_text.xlsx")


def one_analysis_unit_column():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Datos"
    rows = [["Element", "Value", "Unit"]]
    with open(os.path.join(HERE, "one_analysis_unit_column.csv"), encoding="utf-8") as source:
        for line in list(source)[1:]:
            name, value, unit = line.strip().split(",")
            rows.append([name, float(value), unit])
    write_rows(ws, rows)
    save(book, "one_analysis_unit_column.xlsx")


# A laser-ablation export laid out sideways: the isotopes down the first column, the
# spots across, and four tables one under the other: the concentrations, their 1σ,
# the detection limits and the chondrite-normalised values.
LASER_ISOTOPES = ["La139", "Ce140", "Pr141", "Nd146", "Sm147", "Eu153", "Gd157", "Dy163", "Er166", "Yb172", "Lu175"]
LASER_SPOTS = ["Zrn-01", "Zrn-02", "Zrn-03"]
CHONDRITE = [0.237, 0.613, 0.0928, 0.457, 0.148, 0.0563, 0.199, 0.246, 0.16, 0.161, 0.0246]


def laser_stacked_sideways():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Export"
    concentrations = [[round((k + 1) * (0.8 + 0.35 * i), 3) for i in range(len(LASER_ISOTOPES))] for k in range(3)]
    tables = [
        ("Element concentrations (ppm)", concentrations),
        ("1 sigma error (ppm)", [[round(v * 0.05, 4) for v in spot] for spot in concentrations]),
        ("Minimum detection limits (ppm)", [[0.004 + 0.001 * i for i in range(len(LASER_ISOTOPES))] for _ in range(3)]),
        ("Chondrite normalised", [[round(v / CHONDRITE[i], 2) for i, v in enumerate(spot)] for spot in concentrations]),
    ]
    rows = []
    for title, values in tables:
        rows.append([title])
        rows.append(["Isotope"] + LASER_SPOTS)
        for i, isotope in enumerate(LASER_ISOTOPES):
            rows.append([isotope] + [values[k][i] for k in range(3)])
        rows.append([])
    write_rows(ws, rows)
    save(book, "laser_stacked_sideways.xlsx")


def stacked_second_export():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Datos"
    rows = []
    with open(os.path.join(HERE, "stacked_second_export.csv"), encoding="utf-8") as source:
        for line in source:
            cells = line.strip().split(",") if line.strip() else []
            rows.append([float(c) if c.replace(".", "", 1).isdigit() else c for c in cells])
    write_rows(ws, rows)
    save(book, "stacked_second_export.xlsx")


# A laboratory report: 32 lines of titles, addresses and notes above its table.
def title_rows():
    lines = [["Laboratorio de Geoquímica"], ["Informe de ensayo N.º 2024-118"], [],
             ["Cliente: Servicio Geológico"], ["Proyecto: Cuenca alta"], ["Fecha de recepción: 2024-02-12"]]
    while len(lines) < 32:
        n = len(lines)
        lines.append(["Nota %d: los resultados se refieren solo a las muestras ensayadas." % (n - 5)] if n % 3 else [])
    header = ["Muestra", "SiO2", "TiO2", "Al2O3", "Fe2O3", "MnO", "MgO", "CaO", "Na2O", "K2O", "P2O5"]
    records = [["CU-%02d" % (k + 1), 48.2 + 3 * k, 1.9 - 0.2 * k, 15.1 + 0.3 * k, 11.8 - k, 0.17, 7.1 - 0.8 * k,
                10.2 - 0.9 * k, 2.8 + 0.3 * k, 0.7 + 0.4 * k, 0.31] for k in range(7)]
    return lines, header, records


def title_rows_32():
    lines, header, records = title_rows()
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Informe"
    write_rows(ws, lines + [header] + records)
    save(book, "title_rows_32.xlsx")
    with open(os.path.join(HERE, "title_rows_32.csv"), "w", encoding="utf-8") as out:
        for line in lines:
            out.write(",".join(line) + "\n")
        out.write(",".join(header) + "\n")
        for record in records:
            out.write(",".join(str(round(v, 3)) if isinstance(v, float) else str(v) for v in record) + "\n")


# A paper's supplement read sideways: a title, the spots' names over a row that says
# "Concentration (ppm)" under each, and the isotopes down the first column with their
# masses in brackets ("La(139)"), the cell left of the names blank.
BRACKET_ISOTOPES = ["Li(7)", "Sc(45)", "La(139)", "Ce(140)", "Pr(141)", "Nd(146)", "Sm(147)", "Eu(151)",
                    "Gd(157)", "Dy(163)", "Er(167)", "Yb(173)", "Lu(175)"]


def bracket_values(spot):
    return [round((1 + 0.1 * spot) * (0.5 + 1.5 * i), 3) for i in range(len(BRACKET_ISOTOPES))]


def sideways_masses_in_brackets():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Table 2"
    spots = ["BCR-2G_1", "BCR-2G_2", "BCR-2G_3"]
    rows = [["Table 2 - LA-ICPMS analysis of standards"], [], [""] + spots, [""] + ["Concentration (ppm)"] * 3]
    for i, isotope in enumerate(BRACKET_ISOTOPES):
        rows.append([isotope] + [bracket_values(k)[i] for k in range(3)])
    write_rows(ws, rows)
    save(book, "sideways_masses_in_brackets.xlsx")


# Profiles across crystals read sideways in blocks side by side, each block beside the
# column of isotopes given again, a blank column between them.
def sideways_blocks_side_by_side():
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "Table 4"
    blocks = [["Px1 #1", "Px1 #2", "Px1 #3"], ["Px2 #1", "Px2 #2"]]
    rows = [[], []]
    rows[0] = ["Element"] + blocks[0] + [None] + ["Element"] + blocks[1]
    k = 0
    lines = [[] for _ in BRACKET_ISOTOPES]
    for b, spots in enumerate(blocks):
        for i, isotope in enumerate(BRACKET_ISOTOPES):
            lines[i] += ([None] if b else []) + [isotope] + [bracket_values(k + s)[i] for s in range(len(spots))]
        k += len(spots)
    write_rows(ws, [rows[0]] + lines)
    save(book, "sideways_blocks_side_by_side.xlsx")


if __name__ == "__main__":
    icpms_mass_before_element()
    sample_and_muestra()
    campaign_with_na_records()
    small_table_numbers_as_text()
    one_analysis_unit_column()
    laser_stacked_sideways()
    stacked_second_export()
    title_rows_32()
    sideways_masses_in_brackets()
    sideways_blocks_side_by_side()
