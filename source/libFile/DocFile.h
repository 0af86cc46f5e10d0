// One document handed to an index: its path, identity, times and extracted text.
// For now a plain record filled by its maker; obtaining the text itself comes with
// document text access, behind the same accessors. Immutable once made, so any
// thread may read it.
//
// The file id is the XXH3 64-bit hash (seed 0) of the path's UTF-8 bytes; for an
// archive member the path is the container's path, "/" and the member's path.
#pragma once

#include <QString>
#include <QtGlobal>

class CDocFile {
public:
    struct Fields {
        QString path;
        QString text;
        qint64 modifyTime = 0;   // seconds since the epoch
        qint64 size = 0;         // bytes
        qint64 containerId = 0;  // file id of the archive holding it; 0 on disk
        int archiveIndex = 0;    // index inside the archive; 0 on disk
    };

    explicit CDocFile(const Fields& fields);

    const qint64& GetFileId() const { return m_fileId; }
    const QString& GetFilePath() const { return m_path; }
    const QString& GetBaseName() const { return m_baseName; }
    const QString& GetSuffix() const { return m_suffix; }
    // Runs of three or more newlines collapsed to one blank line, trimmed.
    const QString& GetText() const { return m_text; }
    const qint64& GetModifyTime() const { return m_modifyTime; }
    const qint64& GetSize() const { return m_size; }
    const qint64& GetContainerId() const { return m_containerId; }
    const int& GetArchiveIndex() const { return m_archiveIndex; }

    static qint64 MakeFileId(const QString& path);
    static QString NormalizeText(const QString& text);

private:
    QString m_path;
    QString m_baseName;
    QString m_suffix;
    QString m_text;
    qint64 m_fileId;
    qint64 m_modifyTime;
    qint64 m_size;
    qint64 m_containerId;
    int m_archiveIndex;
};
