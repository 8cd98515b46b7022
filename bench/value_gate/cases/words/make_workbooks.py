#!/usr/bin/python3
"""Writes each CSV case of this folder again as a one-sheet workbook of the same cells
(numbers as number cells), so that the value gate reads every case on the workbook
roads too. Run it with /usr/bin/python3 (openpyxl) after changing a case."""
import csv
import pathlib

from openpyxl import Workbook

here = pathlib.Path(__file__).resolve().parent


def cell(text):
    try:
        return int(text) if text.isdigit() else float(text)
    except ValueError:
        return text if text else None


for source in sorted(here.glob("*.csv")):
    book = Workbook()
    sheet = book.active
    sheet.title = "Data"
    with source.open(newline="", encoding="utf-8") as handle:
        for row in csv.reader(handle):
            sheet.append([cell(text) for text in row])
    book.save(source.with_suffix(".xlsx"))
