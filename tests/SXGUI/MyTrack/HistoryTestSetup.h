// Shared set-up of the history tests: the test language pack as the text
// catalogue, a fresh "history.db" for every test (the process has one data root),
// and rows written straight into the file with chosen times.
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace sxtest {

// Loads the test language pack (English) once per process.
void UseHistoryLanguage();

// The path of the history file, and of its folder.
QString HistoryDbPath();
// Removes the history file and everything set aside beside it.
void RemoveHistoryFiles();

// Writes one history row with this time (seconds since the epoch) through SQLite
// itself, making the table when needed; the new ID, -1 on failure.
int WriteHistoryRow(const QString& words, qint64 time, const QString& name, const QString& folder);
// Writes count rows in one transaction, names "<prefix><k>.txt", times from time on.
void WriteHistoryRows(int count, qint64 time, const QString& prefix, const QString& folder);

// The epoch seconds of a local date and time under the current TZ.
qint64 LocalTime(int year, int month, int day, int hour, int minute, int second);

// Runs statements on the history file with sqlite3_exec; false on failure.
bool ExecHistoryDb(const QString& sql);
// Runs a statement on the history file; the first column of its first row as text.
QString QueryHistoryDb(const QString& sql);

}  // namespace sxtest
