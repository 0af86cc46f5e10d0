// The zip container of an archive-based document (OFD, mind maps, diagrams,
// slides), read through the archive layer of the foundation library: lists the
// entries once and then hands the wanted entries' bytes to a visitor in one pass
// over the archive, in archive order.
//
// Caps (a zip bomb must not exhaust memory): an entry larger than kMaxEntryBytes is
// skipped; once kMaxTotalBytes have been extracted in all, the walk ends.
// Only regular files with safe member paths are ever visited.
// Throws CArchiveError when the file is not a readable zip or an entry is damaged.
// One object, one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "archive/ArchiveReader.h"

class CZipEntries {
public:
    // A part of these documents is a few megabytes at most.
    static constexpr qint64 kMaxEntryBytes = qint64(128) << 20;
    static constexpr qint64 kMaxTotalBytes = qint64(512) << 20;

    // Opens and lists the zip at path (zip format only, never detected).
    explicit CZipEntries(const QString& path);

    const std::vector<CArchiveItem>& Items() const { return m_reader.GetItems(); }

    // wanted: whether an entry's bytes are needed. visit: gets them; returns false
    // to end the walk.
    using Wanted = std::function<bool(const CArchiveItem&)>;
    using Visit = std::function<bool(const CArchiveItem&, const QByteArray&)>;
    void Walk(const Wanted& wanted, const Visit& visit) const;

private:
    QString m_path;
    CArchiveReader m_reader;
};
