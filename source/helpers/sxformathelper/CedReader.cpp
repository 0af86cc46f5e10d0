// See CedReader.h.
#include "CedReader.h"

#include <QFile>
#include <QTextStream>

#include "FormatText.h"

void extractCed(QString& text, const QString& path, qint64 /*limit*/) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > kMaxFileBytes) {
        return;
    }
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        AppendLine(text, stream.readLine());
    }
}
