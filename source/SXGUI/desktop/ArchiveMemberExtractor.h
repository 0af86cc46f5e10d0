// Extracts one member of nested archives to a temporary file, level by level from
// the outermost archive on disk through the archive layer: a level that is not the
// last and is smaller than the memory limit is unpacked into memory, so only the
// wanted member is written to disk (into a new folder "<container id>-XXXXXX" of
// the data root's "temp"); a larger inner level is written to disk too unless
// nested levels are to stay in memory, in which case the extraction fails.
//
// Safety: a level whose container is no archive by its suffix is not extracted (no
// helper extracts embedded objects); a member written to disk must be a regular
// file whose path is relative and holds no ".."; memory extraction is capped at the
// limit whatever sizes the archive claims. A temporary file of an inner level is
// deleted once the next level has read it. When any level fails, every folder this
// extraction made goes with its contents.
//
// Positions count every archive entry but folders, in archive order: the
// indexer's numbering of members. One extraction per object; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class CArchiveReader;
struct CArchiveItem;

// One level of the chain: the archive's id and the member's position in it.
struct ContainerLevel {
    qint64 containerId = 0;
    int index = 0;
};

class CArchiveMemberExtractor {
public:
    CArchiveMemberExtractor(bool nestedInMemoryOnly, qint64 memoryLimit);
    ~CArchiveMemberExtractor();
    CArchiveMemberExtractor(const CArchiveMemberExtractor&) = delete;
    CArchiveMemberExtractor& operator=(const CArchiveMemberExtractor&) = delete;

    // The path of the innermost member, extracted from the archive at rootPath
    // through levels (outermost first); empty when anything fails.
    QString Extract(const QString& rootPath, const std::vector<ContainerLevel>& levels);

    // The item at the indexer's position index of reader's archive; null when there
    // is none.
    static const CArchiveItem* ListedItem(const CArchiveReader& reader, int index);

private:
    bool ExtractLevel(const ContainerLevel& level, bool last);
    void ToMemory(const CArchiveReader& reader, const CArchiveItem& item);
    bool ToFolder(const CArchiveReader& reader, const CArchiveItem& item, qint64 containerId);
    // Deletes the current file once it was read, unless it is the root archive.
    void DropCurrentFile();
    void RemoveFolders();

    bool m_nestedInMemoryOnly;
    qint64 m_memoryLimit;
    QString m_rootPath;
    QString m_currentFile;  // what the next level reads, when not from memory
    QByteArray m_buffer;    // the next level's archive, when in memory
    QString m_bufferName;   // its file name inside its archive
    bool m_inMemory = false;
    QStringList m_folders;  // made by this extraction, removed when it fails
};
