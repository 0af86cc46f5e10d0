// Sets up the per-process data root and implements the waiting helpers.
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace sxtest {

namespace {
// Holds the test root in one string for the whole process, beside helpers for folders, files and
// waiting. SetTestRoot() must come first: with an empty root, MakeTempDir("a") would work on "/a".
QString& RootSlot() {
    static QString root;
    return root;
}
}  // namespace

void SetTestRoot(const QString& root) {
    RootSlot() = root;
}

QString TestRoot() {
    return RootSlot();
}

QString MakeTempDir(const QString& name) {
    const QString path = TestRoot() + "/" + name;
    // A second call with the same name drops what the first one left.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            // One last try, as the condition may have come true since the previous check.
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this sleep keeps the loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace sxtest
