#!/usr/bin/python3
"""Writes the seeds of fuzz_xlsx_parts into the folder given: for each worksheet of the
workbooks under tests/fixtures/workbooks, its text, and its text with the workbook's
shared strings, styles and workbook parts after it, each after a line "@@".

    python3 fuzz/xlsx_part_seeds.py build-sanitize/fuzz-seeds/fuzz_xlsx_parts
"""
import glob
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures", "workbooks")
SEPARATOR = b"\n@@\n"
ONE_SHEET = b'<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets>'
DEFAULT_WORKBOOK = (b'<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                    b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                    + ONE_SHEET + b"</workbook>")


def main(out):
    os.makedirs(out, exist_ok=True)
    count = 0
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.xlsx"))):
        try:
            archive = zipfile.ZipFile(path)
            names = archive.namelist()
            part = lambda name: archive.read(name) if name in names else b""
            shared, styles = part("xl/sharedStrings.xml"), part("xl/styles.xml")
            workbook = part("xl/workbook.xml")
            # The one sheet of the seed is the harness's rId1.
            workbook = re.sub(rb"<sheets>.*?</sheets>", ONE_SHEET, workbook, flags=re.S) if workbook else DEFAULT_WORKBOOK
            for name in names:
                if not (name.startswith("xl/worksheets/") and name.endswith(".xml")):
                    continue
                if archive.getinfo(name).file_size > 200000:
                    continue  # the zip bomb's sheet
                sheet = archive.read(name)
                count += 1
                with open(os.path.join(out, "%03d-sheet" % count), "wb") as f:
                    f.write(sheet)
                with open(os.path.join(out, "%03d-parts" % count), "wb") as f:
                    f.write(SEPARATOR.join([sheet, shared, styles, workbook]))
        except (zipfile.BadZipFile, KeyError, OSError):
            continue  # the damaged fixtures hold no parts to seed from
    print("%d worksheets" % count)


if __name__ == "__main__":
    main(sys.argv[1])
