// See DefaultReader.h.
#include "DefaultReader.h"

#include <QFileInfo>
#include <QStringList>

#include "BinaryTextScan.h"

bool IsProductFileName(const QString& path) {
    // The programs and the local socket names of this product.
    static const QStringList kOwnNames = {"sxgui",          "sxservice",      "sxdoctext",
                                          "sxformathelper", "sxnativehelper", "sxohelper",
                                          "sxrank",         "sxrpcserver"};
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    return kOwnNames.contains(base, Qt::CaseInsensitive);
}

void extractDefault(QString& text, const QString& path, qint64 limit) {
    if (IsProductFileName(path)) {
        return;
    }
    const std::string found = scanBinaryText(path.toUtf8().toStdString(), limit);
    text += QString::fromUtf8(found.data(), int(found.size()));
}
