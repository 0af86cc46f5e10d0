// Builders of the store's two file-type tables and their default rows. They
// work only on the read-write connection the caller (the settings store's
// Recreate and upgrade) has open, on the caller's thread.
//
// File-type table "FileType" (rows keep insertion order: read them ORDER BY rowid):
//   ext   TEXT NOT NULL UNIQUE  extension with its dot, as ".pdf"
//   stat  INTEGER DEFAULT 1     state 1..5 (4: counted, 5: excluded from indexing)
//   total INTEGER DEFAULT 0     files of this type counted on the indexed drives
//   rule  TEXT DEFAULT ''       the type's CIndexRule as stored XML text
// ExtSupportStat (whether files of an extension yield text):
//   id INTEGER PRIMARY KEY AUTOINCREMENT, ext TEXT UNIQUE, stat INTEGER DEFAULT 1
#pragma once

#include <QList>
#include <QLocale>
#include <QStringList>

class CppSQLite3DB;

// One row of the file-type table.
struct SFileTypeRow {
    QString ext;
    int stat = 1;
    int total = 0;
    QString rule;
};

// Name of the file-type table, for the statements of the settings store.
inline constexpr char kFileTypeTable[] = "FileType";

// The default indexed types in their order: the common ones, then the three
// Chinese office formats under a Chinese locale, else the OpenDocument and
// template types (22 or 33 in all).
QStringList DefaultFileTypes(QLocale::Language language);

// Creates the file-type table and inserts the default types, each with the
// stored text of the default type-2 rule. Returns true; database failures
// (CppSQLite3Exception) pass to the caller.
bool CreateFileTypeTable(CppSQLite3DB& db,
                         QLocale::Language language = QLocale::system().language());
// Creates the file-type table with these rows, in their order (a store re-created
// with what could be kept of a damaged one). Failures pass to the caller.
void CreateFileTypeTable(CppSQLite3DB& db, const QList<SFileTypeRow>& rows);
// Every row of the file-type table in table order; failures pass to the caller.
QList<SFileTypeRow> ReadFileTypeRows(CppSQLite3DB& db);

// Creates ExtSupportStat when missing and seeds it with the known extensions
// (139 yielding text, then 17 not). Never throws: a failing insert ends the
// seeding (logged once), keeping the rows inserted so far, and still returns
// true. Returns false only when the table itself could not be created.
bool CreateExtSupportStat(CppSQLite3DB& db);
