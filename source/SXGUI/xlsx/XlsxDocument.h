// Stands in for the QXlsx kit: writes one .xlsx workbook through libxlsxwriter,
// the few calls the result list's export makes (document properties, cell
// formats, one or more worksheets, row heights, column widths, cells).
//
// What it does not do: read a workbook, write numbers, formulas, hyperlinks or
// rich text. Every cell is a literal string, whatever it looks like ("=1+1",
// "http://x", "<b>x</b>"), so names from disk never become formulas or links.
//
// The workbook is written to a temporary file beside the target ("<target>.XXXXXX",
// 0600) and renamed over the target only when the kit closed it without error:
// Save's result is the kit's, and a workbook that is dropped (destroyed without
// Save, or failing) leaves an existing target as it was.
//
// Rows are written in order (the kit keeps only the current row in memory).
// One thread at a time.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include "xlsx/XlsxFormat.h"

struct lxw_format;
struct lxw_workbook;
struct lxw_worksheet;

class CXlsxDocument {
public:
    explicit CXlsxDocument(const QString& path);
    ~CXlsxDocument();
    CXlsxDocument(const CXlsxDocument&) = delete;
    CXlsxDocument& operator=(const CXlsxDocument&) = delete;

    // Whether the temporary file and the workbook could be made.
    bool IsOpen() const { return m_workbook != nullptr; }
    // "title", "creator", "company", "category", "keywords", "subject" or
    // "description"; others are ignored.
    void SetDocumentProperty(const QString& name, const QString& value);
    // A handle for Write and SetRowHeight; -1 when no workbook is open.
    int AddFormat(const XlsxFormat& format);
    // Adds a worksheet and makes it the selected, active one.
    bool AddSheet(const QString& name);
    // row and column count from 1; on the current worksheet.
    bool SetRowHeight(int row, double height, int format = -1);
    bool SetColumnWidth(int column, double width);
    // cell: a reference such as "A1" or "E5000"; text is written as a string.
    bool Write(const QString& cell, const QString& text, int format = -1);
    // Closes the workbook and moves it over the target; false (target untouched)
    // when any step failed, now or before.
    bool Save();
    QString ErrorText() const { return m_error; }

private:
    bool Fail(const QString& what, int code);
    void ApplyProperties();
    lxw_format* Format(int handle) const;
    void Discard();

    QString m_path;
    QString m_tempPath;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QVector<lxw_format*> m_formats;
    QHash<QString, QByteArray> m_properties;
    bool m_failed = false;
    QString m_error;
};
