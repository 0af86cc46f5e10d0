// Helpers for tests of the index database connection and format: fresh index
// file paths in the test's own folder, a second key, and small query helpers
// that read every row of a statement as text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class CIdxSQLite3DB;

namespace sxtest {

// A path "<new folder>/<name>.sxi" that does not exist yet.
QString NewIndexFile(const QString& folder, const QString& name = QStringLiteral("vol"));
// A valid key that is not the installation's index key.
QByteArray OtherIndexKey();
// Every row of sql, each row's columns as text joined with "|" (NULL as "<null>").
QStringList QueryRows(CIdxSQLite3DB& db, const char* sql);
// The first column of the first row as text ("" when there is no row).
QString QueryValue(CIdxSQLite3DB& db, const char* sql);
// Whether the file's bytes contain text anywhere.
bool FileContains(const QString& path, const QByteArray& text);
// File mode bits (07777) of path; -1 when it does not exist.
int FileMode(const QString& path);

}  // namespace sxtest
