// The document record and its derived fields.
#include "DocFile.h"

#include <xxhash.h>
#include <QFileInfo>
#include <QRegularExpression>

CDocFile::CDocFile(const Fields& fields)
    : m_path(fields.path),
      m_baseName(QFileInfo(fields.path).completeBaseName()),
      m_suffix(QFileInfo(fields.path).suffix().toLower()),
      m_text(NormalizeText(fields.text)),
      m_fileId(MakeFileId(fields.path)),
      m_modifyTime(fields.modifyTime),
      m_size(fields.size),
      m_containerId(fields.containerId),
      m_archiveIndex(fields.archiveIndex) {}

qint64 CDocFile::MakeFileId(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    return static_cast<qint64>(
        XXH3_64bits_withSeed(utf8.constData(), static_cast<size_t>(utf8.size()), 0));
}

QString CDocFile::NormalizeText(const QString& text) {
    static const QRegularExpression kManyNewlines("\n{3,}");
    QString normalized = text;
    normalized.replace(kManyNewlines, "\n\n");
    return normalized.trimmed();
}
