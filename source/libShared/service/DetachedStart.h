// Starting a program detached from its starter: it runs in a session of its own,
// with standard input, output and error on /dev/null, so it holds neither the
// starter's terminal nor the pipes a caller reads the starter's output through
// (a script's "$(sxservice)" ends when the starter ends). A detached program
// that logs does so into its own log file. Stateless; any thread.
#pragma once

#include <QString>
#include <QStringList>

// Starts program with arguments in workingDir; false when it could not be
// started. pid, when given, receives the started process's id.
bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir,
                   qint64* pid = nullptr);
