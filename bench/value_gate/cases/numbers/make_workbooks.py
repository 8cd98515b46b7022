#!/usr/bin/python3
"""Writes the workbooks of this folder (python3-openpyxl): number cells beside texts."""
import os

import openpyxl

here = os.path.dirname(os.path.abspath(__file__))

# A water laboratory's sheet: number cells beside limits written with a decimal comma
# ("<0,8"), and a column of integers holding one number with three decimals.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Water June"
for row in [["Sample", "Ce", "Sn", "Sc", "V", "Ba"],
            ["W-1", 1.566, "<0,8", 2.596, "<0,8", 1037],
            ["W-2", "<0,8", 1.902, "<0,8", 1.401, 1.037],
            ["W-3", 3, "<0,8", 4, "<0,8", 250]]:
    sheet.append(row)
book.save(os.path.join(here, "number_cells_beside_comma_limits.xlsx"))

# A rock table typed as texts in a decimal-comma sheet, with one column of number cells
# holding three decimals.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Rocas"
for row in [["Sample", "SiO2", "TiO2", "Al2O3", "Sr"],
            ["R-1", "45,5", 1.013, "14,1", "1.013"],
            ["R-2", "48,2", 0.95, "15,3", "985"]]:
    sheet.append(row)
book.save(os.path.join(here, "number_cells_in_comma_text_sheet.xlsx"))
