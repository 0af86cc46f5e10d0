// The run log the stand-in extractor programs write when FAKE_EXTRACTOR_LOG names
// a file: one line "<program name> <pid> <document>" per run. Test thread.
#pragma once

#include <QList>
#include <QString>

namespace sxtest {

// The pids of the runs logged in logPath so far, in order.
QList<qint64> FakeExtractorRuns(const QString& logPath);

}  // namespace sxtest
