#!/usr/bin/env python3
"""Prints what the result list's export put into a workbook as JSON, read back
with openpyxl (and the company from docProps/app.xml, which openpyxl skips)."""
import json
import re
import sys
import zipfile

import openpyxl


def font(cell):
    return {"name": cell.font.name, "size": cell.font.sz, "bold": bool(cell.font.b),
            "color": cell.font.color.rgb if cell.font.color is not None else None}


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.active
    with zipfile.ZipFile(path) as archive:
        app = archive.read("docProps/app.xml").decode("utf-8")
    company = re.search(r"<Company>(.*?)</Company>", app)
    props = book.properties
    rows = []
    for row in sheet.iter_rows(min_row=2):
        rows.append([[cell.value, cell.data_type] for cell in row])
    header = sheet["A1"]
    print(json.dumps({
        "sheets": book.sheetnames,
        "active": sheet.title,
        "properties": {"title": props.title, "creator": props.creator,
                       "company": company.group(1) if company else None,
                       "category": props.category, "keywords": props.keywords,
                       "subject": props.subject, "description": props.description},
        "widths": {c: sheet.column_dimensions[c].width for c in "ABCDE"},
        "row1_height": sheet.row_dimensions[1].height,
        "header": [sheet.cell(row=1, column=c).value for c in range(1, 6)],
        "header_font": font(header),
        "header_align": [header.alignment.horizontal, header.alignment.vertical],
        "data_align": [[sheet.cell(row=2, column=c).alignment.horizontal,
                        sheet.cell(row=2, column=c).alignment.vertical] for c in (1, 5)]
        if sheet.max_row >= 2 else [],
        "data_font": sheet["A2"].font.name if sheet.max_row >= 2 else None,
        "hyperlinks": len(sheet._hyperlinks),
        "rows": rows,
    }))


if __name__ == "__main__":
    main(sys.argv[1])
