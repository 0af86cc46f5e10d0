// The store of the quick-history window: which files the user previewed, under
// which search pattern and when. Every operation opens its own connection and
// closes it before it returns; between operations only the path is held. Values
// always travel as bound parameters. User-interface thread only; no locks.
//
// File: "history.db" in the private folder (0700), a plain SQLite file (0600),
// text in UTF-8. Tables, each made with CREATE TABLE IF NOT EXISTS:
//   history  (ID INTEGER PRIMARY KEY AUTOINCREMENT, SEARCHWORDS TEXT NOT NULL,
//             TIME INTEGER NOT NULL, NAME TEXT NOT NULL, PATH TEXT NOT NULL)
//   tag      (ID INTEGER PRIMARY KEY AUTOINCREMENT, NAME TEXT NOT NULL,
//             COMMENT TEXT NOT NULL)
//   bookmark (ID INTEGER PRIMARY KEY AUTOINCREMENT, DIRECTORY TEXT NOT NULL,
//             NAME TEXT NOT NULL, PATH TEXT NOT NULL)
// Only history is read or written; tag and bookmark stay empty. TIME is whole
// seconds since 1970 UTC; NAME the file name, PATH its folder in native form.
// AUTOINCREMENT: an ID is never handed out twice, not even after a delete.
//
// Rows in memory: five strings each, ID, SEARCHWORDS, TIME, NAME, PATH, with ID
// and TIME in decimal.
//
// A file that SQLite reports damaged (or that is no database) is set aside as
// "history.db.broken-<yyyyMMdd-hhmmss>" after the rows that still read were copied
// into a new file, so the history keeps working and nothing readable is lost.
#pragma once

#include <QString>
#include <QVector>

class CppSQLite3DB;
class CppSQLite3Exception;
class CppSQLite3Query;

using HistoryRows = QVector<QVector<QString>>;

class CDatabaseOperator {
public:
    // Prepares the file; a failure is logged and every later operation tries to
    // open the file again by itself.
    CDatabaseOperator();
    virtual ~CDatabaseOperator();

    // TIME is the current time.
    bool InsertHistory(const QString& searchWords, const QString& name, const QString& path);
    // An id that does not exist is deleted successfully.
    bool DeleteHistory(int id);
    // Deletes every id in one transaction: all of them or, on failure, none.
    bool DeleteHistories(const QVector<int>& ids);
    // Appends every row, oldest first; a failed read appends nothing.
    bool GetHistory(HistoryRows& rows);
    // Appends the newest row (nothing for an empty table).
    bool GetLastHistory(HistoryRows& rows);

    const QString& Path() const { return m_path; }
    // The five strings of the row query stands on (columns ID to PATH in order).
    static QVector<QString> RowOf(const CppSQLite3Query& query);

private:
    bool Init();
    bool Open(CppSQLite3DB& db);
    static bool TableExists(CppSQLite3DB& db, const QString& table);
    static bool CreateTable(CppSQLite3DB& db, const QString& table);
    bool CreateTables(CppSQLite3DB& db);
    // recover: a damaged file is set aside and the new one read (once).
    bool ReadRows(const char* sql, HistoryRows& rows, bool recover);
    // Sets a damaged file aside when error says it is damaged; true when a fresh
    // file is in place.
    bool RecoverIfDamaged(const CppSQLite3Exception& error);

    QString m_path;
};
