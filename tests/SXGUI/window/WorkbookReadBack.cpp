// Reading a workbook back through openpyxl; see the header.
#include "WorkbookReadBack.h"

#include <QJsonDocument>
#include <QProcess>

namespace sxtest {

QJsonObject ReadWorkbook(const QString& path) {
    constexpr int kBoundMs = 120000;
    QProcess reader;
    // Debian's interpreter, which python3-openpyxl installs for (not one on PATH).
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(SX_READ_WORKBOOK_SCRIPT), path});
    if (!reader.waitForFinished(kBoundMs) || reader.exitCode() != 0) {
        reader.kill();
        reader.waitForFinished(kBoundMs);
        return {{QStringLiteral("error"), QString::fromUtf8(reader.readAllStandardError())}};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

}  // namespace sxtest
