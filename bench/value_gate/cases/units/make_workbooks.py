#!/usr/bin/python3
"""Writes the small workbooks of the unit cases beside this script (openpyxl)."""
import os

from openpyxl import Workbook

HERE = os.path.dirname(os.path.abspath(__file__))
WATER = ["Sample", "Ca", "Mg", "Na", "Cl", "SO4", "HCO3"]


def save(book, name):
    book.save(os.path.join(HERE, name))


def sheet_named_unit():
    # The sheet's name gives the unit of its bare columns: 2 meq/L of Ca is 40.078 mg/L.
    book = Workbook()
    sheet = book.active
    sheet.title = "Muestreo meqL"
    sheet.append(WATER)
    sheet.append(["M-1", 2, 1, 1, 1, 1, 2])
    save(book, "sheet_name_unit.xlsx")


def sheet_unit_before_file_unit():
    # The file's name says meq/L, the sheet's mg/L: the sheet's is nearer its cells.
    book = Workbook()
    sheet = book.active
    sheet.title = "Muestreo mgL"
    sheet.append(WATER)
    sheet.append(["M-1", 40.078, 12.15, 23.0, 35.45, 48.03, 122.03])
    other = book.create_sheet("Campaña 2")
    other.append(WATER)
    other.append(["M-2", 2, 1, 1, 1, 1, 2])
    save(book, "aguas_meqL.xlsx")


def percent_cells():
    # Cells held as fractions and shown as percentages: 0.501 shown as 50.1 %.
    book = Workbook()
    sheet = book.active
    sheet.title = "Datos"
    sheet.append(["Sample", "SiO2", "Al2O3", "Na2O", "K2O", "MgO"])
    sheet.append(["R-1", 0.501, 0.152, 0.031, 0.012, 0.077])
    sheet.append(["R-2", 0.488, 0.149, 0.029, 0.011, 0.081])
    for row in sheet.iter_rows(min_row=2, min_col=2):
        for cell in row:
            cell.number_format = "0.0%"
    save(book, "percent_formatted_cells.xlsx")


def units_row_on_every_sheet():
    # Two sheets alike, a units row under the header (one column with its basis) and a
    # row of limits under it; only the second sheet had no basis in its units row.
    book = Workbook()
    first = book.active
    first.title = "March"
    other = book.create_sheet("June")
    for sheet in (first, other):
        sheet.append(["Sample", "UTM-X", "Ca", "Na", "Cl", "SO4", "Alkalinity", "Li", "Ba"])
        sheet.append([None, "Arc 1960", "(mg/L)", "(mg/L)", "(mg/L)", "(mg/L)",
                      "as mg/L HCO3" if sheet is first else "(mg/L)", "ppb", "ppb"])
        sheet.append([None, None, "0.05 mg/L", "0.1 mg/L", "0.042 mg/L", "0.026mg/L", None, "0.08 ppb", "0.08 ppb"])
        sheet.append(["Well 1", 548785, 40.08, 23.0, 35.45, 48.03, 122.03, 20.57, 113.5])
        sheet.append(["Well 2", 557097, 20.04, 11.5, 17.7, 24.0, 61.0, "<0.8", 56.4])
    save(book, "units_row_every_sheet.xlsx")


def metals_sheet():
    # A laboratory's ions on one sheet and its metals in µg/L on another, the unit in a
    # line under the symbols: a sheet given per litre is a water's, every metal read in
    # mg/L.
    book = Workbook()
    ions = book.active
    ions.title = "ions"
    ions.append(["Sample", "Ca", "Mg", "Na", "K", "Cl", "SO4", "HCO3"])
    ions.append(["W-1", 40, 12, 23, 3, 35, 48, 122])
    ions.append(["W-2", 80, 24, 46, 6, 70, 96, 244])
    metals = book.create_sheet("metals")
    metals.append(["Sample", "Fe", "Mn", "Zn", "Sr", "Ba", "Pb", "U"])
    metals.append([None] + ["\u00b5g/L"] * 7)
    metals.append(["W-1", 120, 30, 5, 400, 50, 1, 2])
    metals.append(["W-2", 121, 31, 6, 401, 51, 2, 3])
    save(book, "metals_sheet_ugl.xlsx")


if __name__ == "__main__":
    sheet_named_unit()
    sheet_unit_before_file_unit()
    percent_cells()
    units_row_on_every_sheet()
    metals_sheet()
