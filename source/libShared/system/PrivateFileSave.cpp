// Whole-file replacement and keeping damaged files aside (see the header).
#include "system/PrivateFileSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// More damaged copies of one file within one second than anyone keeps.
constexpr int kMaxAsideNames = 100;

void SetError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

bool SavePrivateFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered: a failing write (a full disk) is seen by write() itself; a buffered
    // one would only fail in the flush of commit(), which does not stop the rename.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        SetError(error, file.errorString());
        return false;
    }
    // The temporary file gets the mode before any byte is in it; the rename keeps it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        SetError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

QString MoveBrokenFileAside(const QString& path, const QDateTime& when, QString* error) {
    const QString base =
        path + QStringLiteral(".broken-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const QString aside = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        // exists() follows links: a dangling link under the name still takes it.
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) {
            continue;
        }
        QFile file(path);
        if (file.rename(aside)) {
            return aside;
        }
        SetError(error, file.errorString());
        return QString();
    }
    SetError(error, QStringLiteral("no free name beside %1").arg(path));
    return QString();
}
