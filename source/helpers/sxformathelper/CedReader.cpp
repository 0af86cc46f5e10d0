// See CedReader.h.
#include "CedReader.h"

#include <QFile>
#include <QTextStream>

#include "FormatText.h"
#include "system/RegularFile.h"

void extractCed(QString& text, const QString& path, qint64 /*limit*/) {
    QFile file;
    // A file of exactly kMaxFileBytes is still read; when this test refuses one, text stays as it
    // was and nobody is told.
    if (!OpenRegularFile(path, file) || file.size() > kMaxFileBytes) {
        return;
    }
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        AppendLine(text, stream.readLine());
    }
}
