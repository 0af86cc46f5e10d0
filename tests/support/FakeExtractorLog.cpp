// Reads the stand-in extractors' run log; see the header.
#include "FakeExtractorLog.h"

#include <QStringList>

#include "TestEnvironment.h"

namespace sxtest {

QList<qint64> FakeExtractorRuns(const QString& logPath) {
    QList<qint64> pids;
    for (const QString& line : QString::fromUtf8(ReadFile(logPath)).split('\n')) {
        const QStringList fields = line.split(' ');
        if (fields.size() >= 3) {
            pids << fields[1].toLongLong();
        }
    }
    return pids;
}

}  // namespace sxtest
