// The archive layer over libarchive, our stand-in for an archive kit over the 7-Zip
// library: opens an archive from a file or from bytes in memory, lists its items
// with their properties and total unpacked size, and extracts one item, some items
// or all items into memory or below a folder. It does not open nested archives,
// write archives, or read formats libarchive lacks (dmg, arj, mslz, split "001").
//
// Safety: only regular files are ever extracted. Folders, links and devices are
// listed but give no bytes and no file; members whose names are absolute or hold a
// ".." component are listed (IsExtractable false) and skipped, so a member never
// lands outside the target folder nor takes another file's name; links are never
// created or followed. Memory extraction is capped so a zip bomb cannot exhaust
// memory.
//
// A reader lists the archive once when it is made; each extraction is a fresh
// pass. It is immutable after construction, so several threads may extract from
// one reader at once. Every failure throws CArchiveError (ArchiveError.h), but
// ExtractEachToFolder reports an item that fails on its own and goes on.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <map>
#include <vector>

#include "archive/ArchiveHandle.h"

class CExtractFolder;

// One entry of an archive, in archive order.
struct CArchiveItem {
    int index = 0;             // position in the archive, from 0
    QString path;              // path inside the archive, "/"-separated, "./" dropped
    QString name;              // last component of path
    bool isDir = false;        // a folder
    bool isFile = false;       // a regular file (not a folder, link, device or hard link)
    bool isSafePath = false;   // path is relative and holds no ".." component
    quint64 size = 0;          // unpacked bytes (0 for anything but a regular file)
    qint64 lastWriteTime = 0;  // seconds since 1970-01-01 UTC, 0 when unknown

    // Only these are extracted.
    bool IsExtractable() const { return isFile && isSafePath; }
};

class CArchiveReader {
public:
    // Largest item (or sum of items) extracted into memory by default: a QByteArray
    // of Qt 5 holds less than 2 GiB.
    static constexpr qint64 kMaxMemoryBytes = qint64(1) << 30;

    // Opens and lists the archive at path; throws CArchiveError when it is missing
    // or not a readable archive of the format.
    explicit CArchiveReader(const QString& path, ArchiveFormat format = ArchiveFormat::Auto);
    // Opens and lists an archive held in data. name (the archive's file name, may be
    // empty) names the item of a single compressed file.
    CArchiveReader(const QByteArray& data, ArchiveFormat format = ArchiveFormat::Auto,
                   const QString& name = QString());

    const std::vector<CArchiveItem>& GetItems() const { return m_items; }
    int GetItemsCount() const { return int(m_items.size()); }
    // Sum of the unpacked sizes of the regular files.
    quint64 GetSize() const { return m_size; }

    // The bytes of item index; empty for an item that is not extractable. Throws
    // for an index out of range, damaged or encrypted data, or more than maxBytes.
    QByteArray ExtractToMemory(int index, qint64 maxBytes = kMaxMemoryBytes) const;
    // Every extractable item's bytes by index, in one pass; throws as above, also
    // when all items together pass maxBytes.
    std::map<int, QByteArray> ExtractAllToMemory(qint64 maxBytes = kMaxMemoryBytes) const;
    // Writes the extractable items among indices below folder at their paths inside
    // the archive, in one pass; returns the absolute paths written. The folder is
    // created (0700) when missing. Throws as above, or when a file cannot be written.
    QStringList ExtractToFolder(const QString& folder, const std::vector<int>& indices) const;
    QStringList ExtractAllToFolder(const QString& folder) const;
    // As ExtractToFolder, one item at a time: before each item, admit says whether
    // the pass goes on (false ends it, nothing more is written); after it, done gets
    // the item with its absolute path, or an empty path and the reason when the item
    // alone failed (its file cannot be made, as for an over-long name, or its data
    // is damaged or outgrows its listed size): nothing of it is left and the pass
    // goes on with the next item. Throws only when the archive cannot be read on.
    void ExtractEachToFolder(const QString& folder, const std::vector<int>& indices,
                             const std::function<bool(const CArchiveItem&)>& admit,
                             const std::function<void(const CArchiveItem&, const QString& path,
                                                      const QString& error)>& done) const;

    // The format to open an archive with, from its extension (with or without the
    // point, any case): Zip for "zip" and "zipx", else Auto (detection by content).
    static ArchiveFormat FormatFromExtension(const QString& ext);
    // True when the file starts with a zip signature ("PK\3\4", or "PK\5\6" for an
    // empty zip), whatever its name.
    static bool HasZipSignature(const QString& path);

private:
    void List();
    CArchiveItem MakeItem(archive_entry* entry, int index, CArchiveHandle& pass) const;
    // Writes the item at which pass stands below target; returns its absolute path,
    // or an empty one and the reason in error when the item alone fails.
    static QString WriteItem(const CExtractFolder& target, const CArchiveItem& item,
                             CArchiveHandle& pass, QString& error);
    enum class Wanted { No, Yes, End };
    // Walks a fresh pass and calls visit on every extractable item that wanted
    // accepts, with the pass positioned at its data, until wanted says End.
    void ForEachWanted(
        const std::function<Wanted(const CArchiveItem&)>& wanted,
        const std::function<void(const CArchiveItem&, CArchiveHandle&)>& visit) const;

    QString m_path;
    QByteArray m_data;
    ArchiveFormat m_format;
    QString m_name;
    std::vector<CArchiveItem> m_items;
    quint64 m_size = 0;
};
