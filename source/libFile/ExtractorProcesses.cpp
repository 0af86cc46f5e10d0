// The helper processes this program started (see ExtractorProcesses.h).
#include "ExtractorProcesses.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "OcrHelperProcess.h"

namespace {

struct StartedProcesses {
    QMutex mutex;
    QHash<qint64, QString> extractors;  // pid -> program
    qint64 ocrHelperPid = 0;
    QString ocrHelperProgram;
};

// A function-local static is built on first use and its initialisation is thread-safe, so callers
// need no set-up call.
StartedProcesses& Started() {
    static StartedProcesses started;
    return started;
}

}  // namespace

void RegisterExtractorProcess(qint64 pid, const QString& program) {
    if (pid <= 0) {
        return;
    }
    QMutexLocker lock(&Started().mutex);
    Started().extractors.insert(pid, program);
}

void ForgetExtractorProcess(qint64 pid) {
    QMutexLocker lock(&Started().mutex);
    Started().extractors.remove(pid);
}

// The lock is held for the whole walk, so no entry can be added or forgotten meanwhile. Entries
// stay in the table afterwards; ForgetExtractorProcess is what removes them.
int EndRunningExtractors() {
    QMutexLocker lock(&Started().mutex);
    int ended = 0;
    for (auto it = Started().extractors.cbegin(); it != Started().extractors.cend(); ++it) {
        if (EndHelperProcess(it.key(), it.value())) {
            ++ended;
        }
    }
    return ended;
}

void RecordStartedOcrHelper(qint64 pid, const QString& program) {
    QMutexLocker lock(&Started().mutex);
    Started().ocrHelperPid = pid;
    Started().ocrHelperProgram = program;
}

bool EndStartedOcrHelper() {
    QMutexLocker lock(&Started().mutex);
    if (Started().ocrHelperPid <= 0) {
        return false;
    }
    const bool ended = EndHelperProcess(Started().ocrHelperPid, Started().ocrHelperProgram);
    // Cleared whether or not a process was ended, so a second call returns false until another
    // helper is recorded.
    Started().ocrHelperPid = 0;
    return ended;
}
