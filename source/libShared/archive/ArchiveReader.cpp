// The archive layer's reader (see ArchiveReader.h).
#include "archive/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <set>

#include "archive/ArchiveError.h"
#include "archive/ExtractFolder.h"
#include "system/OwnerOnlyFile.h"
#include "system/RegularFile.h"

namespace {

// Prefers the name libarchive can give as UTF-8 and falls back to the stored bytes decoded as a
// local file name. With neither, the result is empty, which CleanMemberPath refuses, so such an
// entry is listed but not extracted.
QString EntryPath(archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    if (utf8 != nullptr) {
        return QString::fromUtf8(utf8);
    }
    const char* local = archive_entry_pathname(entry);
    return local != nullptr ? QFile::decodeName(local) : QString();
}

// Drops "." and empty components ("./a//b" is "a/b"); false when the path is
// absolute, climbs with "..", or names nothing.
bool CleanMemberPath(const QString& raw, QString& clean) {
    // Must be tested before the split: the loop drops empty components, so "/etc/x" would
    // otherwise come out as the relative "etc/x".
    if (raw.startsWith('/')) {
        return false;
    }
    QStringList kept;
    for (const QString& part : raw.split('/')) {
        // Refused even where the path would stay inside, as in "a/../b"; clean is then left
        // untouched.
        if (part == "..") {
            return false;
        }
        if (!part.isEmpty() && part != ".") {
            kept << part;
        }
    }
    clean = kept.join('/');
    return !clean.isEmpty();
}

void CheckIndex(int index, size_t count) {
    if (index < 0 || size_t(index) >= count) {
        throw CArchiveError("No archive item at index " + std::to_string(index));
    }
}

// Appends bytes to out, failing once out would pass maxBytes.
void AppendCapped(QByteArray& out, const char* data, size_t size, qint64 maxBytes, qint64& total) {
    // The caller owns total, so one limit can span several items. It is tested before the append:
    // with maxBytes 100 and total 90, a chunk of 20 makes 110 and throws with out unchanged.
    total += qint64(size);
    if (total > maxBytes) {
        throw CArchiveError("Archive items exceed " + std::to_string(maxBytes) +
                            " bytes in memory");
    }
    out.append(data, int(size));
}

// Thrown through libarchive's read loop when the item alone fails.
struct ItemFailed {};

}  // namespace

CArchiveReader::CArchiveReader(const QString& path, ArchiveFormat format)
    : m_path(path), m_format(format), m_name(QFileInfo(path).fileName()) {
    // The other constructor leaves m_path empty, so an empty path here would look to
    // CArchiveHandle like an archive held in memory with no bytes.
    if (path.isEmpty()) {
        throw CArchiveError("Cannot open archive: empty path");
    }
    List();
}

CArchiveReader::CArchiveReader(const QByteArray& data, ArchiveFormat format, const QString& name)
    : m_data(data), m_format(format), m_name(name) {
    List();
}

void CArchiveReader::List() {
    CArchiveHandle pass(m_path, m_data, m_format);
    for (archive_entry* entry = pass.NextEntry(); entry != nullptr; entry = pass.NextEntry()) {
        // The index is the count of items so far, so an item's index is also its position in
        // m_items; ExtractToMemory and ForEachWanted rely on this.
        m_items.push_back(MakeItem(entry, int(m_items.size()), pass));
        m_size += m_items.back().size;
    }
}

CArchiveItem CArchiveReader::MakeItem(archive_entry* entry, int index, CArchiveHandle& pass) const {
    CArchiveItem item;
    item.index = index;
    QString raw = EntryPath(entry);
    if (pass.IsSingleFile() && raw == "data") {
        // A compressed file that does not carry its name: the archive's name less
        // its compression suffix, as "notes.txt.gz" holds "notes.txt".
        const QString base = QFileInfo(m_name).completeBaseName();
        // Only the last suffix goes: "a.tar.gz" gives "a.tar". An empty name or one like ".gz"
        // leaves nothing, and "data" is kept.
        raw = base.isEmpty() ? raw : base;
    }
    item.isSafePath = CleanMemberPath(raw, item.path);
    // A refused path is still shown as stored; isSafePath stays false, which keeps the item out of
    // every extraction.
    if (!item.isSafePath) {
        item.path = raw;
    }
    item.name = item.path.section('/', -1, -1, QString::SectionSkipEmpty);
    item.isDir = archive_entry_filetype(entry) == AE_IFDIR;
    // A hard link can carry the regular file type while its content belongs to another entry, so
    // it is excluded here.
    item.isFile =
        archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
    item.lastWriteTime = archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0;
    if (!item.isFile) {
        return item;
    }
    if (archive_entry_size_is_set(entry)) {
        // Clamped before the cast, because a negative size would turn into a huge unsigned one.
        item.size = quint64(qMax<la_int64_t>(0, archive_entry_size(entry)));
    } else {
        // A compressed stream does not say its size: count it.
        pass.ReadData([&item](const char*, size_t size) { item.size += size; });
    }
    return item;
}

void CArchiveReader::ForEachWanted(
    const std::function<Wanted(const CArchiveItem&)>& wanted,
    const std::function<void(const CArchiveItem&, CArchiveHandle&)>& visit) const {
    CArchiveHandle pass(m_path, m_data, m_format);
    for (const CArchiveItem& item : m_items) {
        // Every listed item takes one entry from the pass, before any test can skip it; otherwise
        // item and pass would drift apart and visit would read another member's data.
        if (pass.NextEntry() == nullptr) {
            throw CArchiveError("Archive changed while it was read");
        }
        if (!item.IsExtractable()) {
            continue;
        }
        const Wanted choice = wanted(item);
        if (choice == Wanted::End) {
            return;
        }
        if (choice == Wanted::Yes) {
            visit(item, pass);
        }
    }
}

QByteArray CArchiveReader::ExtractToMemory(int index, qint64 maxBytes) const {
    CheckIndex(index, m_items.size());
    const CArchiveItem& target = m_items[size_t(index)];
    if (!target.IsExtractable()) {
        return QByteArray();
    }
    // A caller can lower the limit but not raise it, which also keeps the int casts of sizes in
    // range.
    maxBytes = qMin(maxBytes, kMaxMemoryBytes);
    // Refuses on the listed size before that much memory is reserved; AppendCapped then counts the
    // bytes that really arrive.
    if (target.size > quint64(maxBytes)) {
        throw CArchiveError("Archive item exceeds " + std::to_string(maxBytes) + " bytes");
    }
    QByteArray out;
    out.reserve(int(target.size));
    qint64 total = 0;
    CArchiveHandle pass(m_path, m_data, m_format);
    // Runs index + 1 times: for index 2, three calls leave the pass at the third entry, ready for
    // its data.
    for (int i = 0; i <= index; ++i) {
        if (pass.NextEntry() == nullptr) {
            throw CArchiveError("Archive changed while it was read");
        }
    }
    pass.ReadData(
        [&](const char* data, size_t size) { AppendCapped(out, data, size, maxBytes, total); });
    return out;
}

std::map<int, QByteArray> CArchiveReader::ExtractAllToMemory(qint64 maxBytes) const {
    maxBytes = qMin(maxBytes, kMaxMemoryBytes);
    std::map<int, QByteArray> out;
    qint64 total = 0;
    ForEachWanted([](const CArchiveItem&) { return Wanted::Yes; },
                  [&](const CArchiveItem& item, CArchiveHandle& pass) {
                      // Creates the map entry even if no data follows, so an empty file appears
                      // with empty bytes while items that are not extractable have no key.
                      QByteArray& bytes = out[item.index];
                      pass.ReadData([&](const char* data, size_t size) {
                          AppendCapped(bytes, data, size, maxBytes, total);
                      });
                  });
    return out;
}

QString CArchiveReader::WriteItem(const CExtractFolder& target, const CArchiveItem& item,
                                  CArchiveHandle& pass, QString& error) {
    QString absolutePath;
    std::optional<CUniqueFd> file;
    try {
        // Nothing has been read from the pass yet if this fails, so the walk can simply move on to
        // the next entry.
        file.emplace(target.CreateFile(item.path, absolutePath));
    } catch (const CArchiveError& failure) {
        error = QString::fromUtf8(failure.what());
        return QString();
    }
    quint64 total = 0;
    try {
        pass.ReadData([&](const char* data, size_t size) {
            // A member whose data outgrows its listed size (a lying header) never
            // fills the disk.
            total += size;
            // Tested before the write: with a listed size of 10 and two chunks of 8, the second
            // makes 16 and is not written.
            if (total > item.size) {
                error = "Member larger than listed: " + item.path;
                throw ItemFailed();
            }
            if (!WriteAllBytes(file->Get(), data, size)) {
                error = "Cannot write " + absolutePath;
                throw ItemFailed();
            }
        });
    } catch (const ItemFailed&) {
        target.RemoveFile(item.path);
        return QString();
    } catch (const CArchiveError& failure) {
        target.RemoveFile(item.path);
        // After a fatal error no later entry can be read, so it goes up to end the whole pass
        // instead of being reported for this item.
        if (pass.IsFatal()) {
            throw;
        }
        error = QString::fromUtf8(failure.what());  // this entry's data only
        return QString();
    } catch (...) {
        target.RemoveFile(item.path);
        throw;
    }
    return absolutePath;
}

QStringList CArchiveReader::ExtractToFolder(const QString& folder,
                                            const std::vector<int>& indices) const {
    QStringList written;
    ExtractEachToFolder(
        folder, indices, [](const CArchiveItem&) { return true; },
        [&written](const CArchiveItem&, const QString& path, const QString& error) {
            if (path.isEmpty()) {
                // Thrown from the callback, this ends the pass at the first failed item; files
                // written before it stay in the folder.
                throw CArchiveError(error.toStdString());
            }
            written << path;
        });
    return written;
}

void CArchiveReader::ExtractEachToFolder(
    const QString& folder, const std::vector<int>& indices,
    const std::function<bool(const CArchiveItem&)>& admit,
    const std::function<void(const CArchiveItem&, const QString&, const QString&)>& done) const {
    // All indices are checked before the folder is created, so one bad index leaves the disk
    // unchanged.
    for (int index : indices) {
        CheckIndex(index, m_items.size());
    }
    // Sorts and removes duplicates: 5, 2, 2 becomes 2, 5. Files are therefore written once each,
    // in archive order rather than the caller's.
    const std::set<int> wanted(indices.begin(), indices.end());
    const CExtractFolder target(folder);
    // Comes after the folder is opened, so an empty request still creates it; it also guards the
    // rbegin() below, which needs a non-empty set.
    if (wanted.empty()) {
        return;
    }
    ForEachWanted(
        [&](const CArchiveItem& item) {
            // Past the last wanted item the pass ends: the rest of a large archive
            // is not decompressed for nothing.
            if (item.index > *wanted.rbegin()) {
                return Wanted::End;
            }
            if (wanted.count(item.index) == 0) {
                return Wanted::No;
            }
            // A refusal by admit ends the pass rather than skipping this one item.
            return admit(item) ? Wanted::Yes : Wanted::End;
        },
        [&](const CArchiveItem& item, CArchiveHandle& pass) {
            QString error;
            const QString path = WriteItem(target, item, pass, error);
            // Called once WriteItem has returned and its descriptor is gone, so done may use or
            // delete the finished file.
            done(item, path, error);
        });
}

// Folders, links and unsafe members are passed along too; ForEachWanted drops them.
QStringList CArchiveReader::ExtractAllToFolder(const QString& folder) const {
    std::vector<int> all;
    for (const CArchiveItem& item : m_items) {
        all.push_back(item.index);
    }
    return ExtractToFolder(folder, all);
}

ArchiveFormat CArchiveReader::FormatFromExtension(const QString& ext) {
    // ".ZIP" becomes "zip" and gives Zip; only one leading point is removed.
    QString key = ext.toLower();
    if (key.startsWith('.')) {
        key.remove(0, 1);
    }
    return key == "zip" || key == "zipx" ? ArchiveFormat::Zip : ArchiveFormat::Auto;
}

bool CArchiveReader::HasZipSignature(const QString& path) {
    QFile file;
    if (!OpenRegularFile(path, file)) {
        return false;
    }
    // A file shorter than 4 bytes yields fewer bytes and matches neither signature; one that
    // cannot be opened has already given false.
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}
