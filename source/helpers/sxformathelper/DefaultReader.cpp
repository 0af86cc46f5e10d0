// See DefaultReader.h.
#include "DefaultReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "BinaryTextScan.h"
#include "archive/ArchiveReader.h"

bool IsProductFileName(const QString& path) {
    // The programs and the local socket names of this product.
    static const QStringList kOwnNames = {"sxgui",          "sxservice",      "sxdoctext",
                                          "sxformathelper", "sxnativehelper", "sxohelper",
                                          "sxrank",         "sxrpcserver"};
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    return kOwnNames.contains(base, Qt::CaseInsensitive);
}

namespace {

// A zip's end record sits in its last 22 bytes plus a comment of at most 64 KiB.
constexpr qint64 kZipEndSearchBytes = 22 + 65535;

// A zip whose first bytes were lost still ends in its directory.
bool EndsWithZipDirectory(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    file.seek(qMax<qint64>(0, file.size() - kZipEndSearchBytes));
    return file.read(kZipEndSearchBytes).contains(QByteArray("PK\x05\x06", 4));
}

}  // namespace

bool IsZipPackage(const QString& path) {
    return CArchiveReader::HasZipSignature(path) || EndsWithZipDirectory(path);
}

void extractDefault(QString& text, const QString& path, qint64 limit) {
    if (IsProductFileName(path) || IsZipPackage(path)) {
        return;
    }
    const std::string found = scanBinaryText(path.toUtf8().toStdString(), limit);
    text += QString::fromUtf8(found.data(), int(found.size()));
}
