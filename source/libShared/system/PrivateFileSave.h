// Keeping a user's own files safe while they are replaced: a file is written whole
// through a temporary file that is renamed over it (a crash or a full disk leaves
// the old content), owner-only (0600); and a file that cannot be read any more is
// moved aside under a dated name, so that starting a new one loses nothing.
// Used for the XML lists of the private folder. Stateless free functions; any
// thread. They log nothing: the caller tells the user or logs once.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Replaces the file at path with bytes: a temporary file beside it, mode 0600,
// flushed and renamed over path. False, with the reason in error when given, when
// any step fails; path then still holds its old content.
bool SavePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Moves the file at path aside as "<path>.broken-<yyyyMMdd-hhmmss>" of when
// (local time; "-2", "-3"… appended when that name is taken). Returns the new path,
// or an empty one (reason in error) when the file could not be moved.
QString MoveBrokenFileAside(const QString& path,
                            const QDateTime& when = QDateTime::currentDateTime(),
                            QString* error = nullptr);
