// The zip container of an archive-based document (see ZipEntries.h).
#include "ZipEntries.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveHandle.h"

namespace {

// Thrown by the data sink when an entry passes its cap; the entry is then skipped.
struct EntryTooLarge {};

// The entry's bytes, or false when it passes maxBytes (its declared size may lie).
bool ReadEntry(CArchiveHandle& pass, qint64 maxBytes, QByteArray& bytes) {
    try {
        pass.ReadData([&bytes, maxBytes](const char* data, size_t size) {
            if (qint64(bytes.size()) + qint64(size) > maxBytes) {
                throw EntryTooLarge();
            }
            bytes.append(data, int(size));
        });
    } catch (const EntryTooLarge&) {
        return false;
    }
    return true;
}

}  // namespace

CZipEntries::CZipEntries(const QString& path) : m_path(path), m_reader(path, ArchiveFormat::Zip) {}

void CZipEntries::Walk(const Wanted& wanted, const Visit& visit) const {
    CArchiveHandle pass(m_path, QByteArray(), ArchiveFormat::Zip);
    qint64 total = 0;
    for (const CArchiveItem& item : Items()) {
        if (pass.NextEntry() == nullptr) {
            throw CArchiveError("Archive changed while it was read");
        }
        if (!item.IsExtractable() || !wanted(item) || qint64(item.size) > kMaxEntryBytes) {
            continue;
        }
        const qint64 room = qMin(kMaxEntryBytes, kMaxTotalBytes - total);
        QByteArray bytes;
        if (!ReadEntry(pass, room, bytes)) {
            if (room < kMaxEntryBytes) {
                return;  // the document's whole budget is spent
            }
            continue;
        }
        total += bytes.size();
        if (!visit(item, bytes)) {
            return;
        }
    }
}
