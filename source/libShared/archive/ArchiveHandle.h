// One reading pass over an archive through libarchive: opens the archive from a
// file or from bytes in memory, walks its entries in archive order and streams the
// current entry's data. Every extraction of the archive layer is a fresh pass, so
// a pass is cheap to make and owned by one thread; the bytes must outlive it. A
// file is opened through OpenRegularFile (a FIFO or device is refused at once,
// never waited on) and read through its descriptor, which the pass owns.
//
// Formats: ArchiveFormat::Zip reads zip archives only (no filter, no detection);
// ArchiveFormat::Auto detects by content: 7z, ar (deb), cab, cpio (rpm), iso9660,
// lha, rar, rar5, tar, xar and zip, under any compression filter, plus a single
// compressed file (gz, bz2, xz, lzma, Z) as one entry. A file that no format
// claims, an empty file included, is not an archive.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "system/UniqueFd.h"

struct archive;
struct archive_entry;

enum class ArchiveFormat { Auto, Zip };

class CArchiveHandle {
public:
    // Opens path (a file) or, when path is empty, data; throws CArchiveError.
    CArchiveHandle(const QString& path, const QByteArray& data, ArchiveFormat format);
    ~CArchiveHandle();
    CArchiveHandle(const CArchiveHandle&) = delete;
    CArchiveHandle& operator=(const CArchiveHandle&) = delete;

    // The next entry, or nullptr after the last; throws on a damaged header.
    archive_entry* NextEntry();
    // Streams the current entry's bytes to sink in blocks; throws on damaged or
    // encrypted data (a bad checksum or a wrong size included).
    void ReadData(const std::function<void(const char*, size_t)>& sink);
    // After ReadData threw: true when the archive cannot be read on at all; false
    // when only that entry failed and the next one may still be read.
    bool IsFatal() const { return m_fatal; }
    // True when the archive is a single compressed file (its one entry is the
    // decompressed data).
    bool IsSingleFile() const;

private:
    [[noreturn]] void Fail(const char* what) const;

    CUniqueFd m_file;  // closed after m_archive is freed
    archive* m_archive;
    bool m_fatal = false;
};
