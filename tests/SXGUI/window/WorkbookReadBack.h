// Reads an exported workbook back the way another program would: openpyxl
// (python3-openpyxl, installed by scripts/install-deps.sh, under /usr/bin/python3) through
// read_workbook.py, which prints the sheets, properties, widths, fonts and every
// data row with its cell type as JSON. Test thread.
#pragma once

#include <QJsonObject>
#include <QString>

namespace sxtest {

// The workbook's facts; an object with "error" when it could not be read.
QJsonObject ReadWorkbook(const QString& path);

}  // namespace sxtest
