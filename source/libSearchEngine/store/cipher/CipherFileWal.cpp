// The write-ahead log side of CCipherFile (see CipherFile.h).
//
// Log layout (SQLite's): a 32-byte header (page size at offset 8), then frames of
// a 24-byte header (page number first) and one page; frame k starts at
// 32 + k * (P + 24). Headers stay clear; payloads are pages in the format of
// CipherVfs.h. SQLite reads whole frames (recovery, checksum rewrites), payloads
// alone (page reads, checkpoints) and 8-byte header fields; it writes the log
// header, frame headers and payloads separately, a payload right after its header.
#include <cstring>

#include "store/cipher/CipherFile.h"
#include "store/cipher/PageCipher.h"

namespace {

constexpr int kWalHeader = 32;
constexpr int kFrameHeader = 24;
constexpr uint32_t kWalMagic = 0x377f0682;  // low bit: checksum byte order

uint32_t Get32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           bytes[3];
}

bool IsPayload(sqlite3_int64 offset, int amount, int pageSize) {
    return pageSize != 0 && amount == pageSize && offset >= kWalHeader &&
           (offset - kWalHeader) % (pageSize + kFrameHeader) == kFrameHeader;
}

}  // namespace

int CCipherFile::WalPageSize() {
    uint8_t header[kWalHeader];
    if (m_pageSize == 0 && RealRead(header, kWalHeader, 0) == SQLITE_OK &&
        (Get32(header) & ~1u) == kWalMagic && IsValidPageSize(Get32(header + 8))) {
        m_pageSize = static_cast<int>(Get32(header + 8));
    }
    return m_pageSize;
}

int CCipherFile::ReadWal(uint8_t* data, int amount, sqlite3_int64 offset) {
    if (m_database != nullptr && m_database->m_inCheckpoint &&
        IsPayload(offset, amount, WalPageSize())) {
        return RealRead(data, amount, offset);  // copied to the database as it is
    }
    const int rc = RealRead(data, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        return rc;
    }
    const sqlite3_int64 end = offset + amount;
    const int pageSize = end > kWalHeader + kFrameHeader ? WalPageSize() : 0;
    if (pageSize == 0) {
        return rc;  // header bytes only, or no valid log header yet
    }
    if (!EnsureBuffer(pageSize)) {
        return SQLITE_IOERR_NOMEM;
    }
    const sqlite3_int64 frameSize = pageSize + kFrameHeader;
    sqlite3_int64 frame =
        kWalHeader + (offset < kWalHeader ? 0 : (offset - kWalHeader) / frameSize) * frameSize;
    for (; frame < end; frame += frameSize) {
        const int frameRc = ReadWalPayload(data, amount, offset, frame);
        if (frameRc != SQLITE_OK) {
            return frameRc;
        }
    }
    return rc;
}

// Decrypts the part of one frame's payload that lies in [offset, offset + amount).
int CCipherFile::ReadWalPayload(uint8_t* data, int amount, sqlite3_int64 offset,
                                sqlite3_int64 frame) {
    const int pageSize = m_pageSize;
    const sqlite3_int64 end = offset + amount;
    const sqlite3_int64 payload = frame + kFrameHeader;
    if (payload >= end || payload + pageSize <= offset) {
        return SQLITE_OK;  // only header bytes of this frame
    }
    const bool full = payload >= offset && payload + pageSize <= end;
    uint8_t* page = full ? data + (payload - offset) : m_buffer;
    if (!full) {
        const int rc = RealRead(page, pageSize, payload);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
            return rc;
        }
    }
    if (IsBlankPage(page, pageSize)) {
        return SQLITE_OK;  // past the end of the log
    }
    uint32_t pgno = 0;
    int rc = FramePageNumber(data, amount, offset, frame, &pgno);
    if (rc != SQLITE_OK) {
        return rc;
    }
    const uint8_t* key = Key();
    if (key == nullptr || !DecryptPage(key, page, pageSize, pgno, m_buffer + pageSize)) {
        if (VerifyKey() != KeyState::Good) {
            return SQLITE_NOTADB;
        }
        if (full && frame >= offset) {
            return ReportFrameInvalid(data, offset, frame);
        }
        return PageFailure(pgno);  // a frame that recovery accepted: damage
    }
    m_database->m_keyState = KeyState::Good;
    if (!full) {
        const sqlite3_int64 from = offset > payload ? offset : payload;
        const sqlite3_int64 to = end < payload + pageSize ? end : payload + pageSize;
        std::memcpy(data + (from - offset), page + (from - payload),
                    static_cast<size_t>(to - from));
    }
    return SQLITE_OK;
}

int CCipherFile::FramePageNumber(const uint8_t* data, int amount, sqlite3_int64 offset,
                                 sqlite3_int64 frameOffset, uint32_t* pgno) {
    if (frameOffset >= offset && frameOffset + 4 <= offset + amount) {
        *pgno = Get32(data + (frameOffset - offset));
        return SQLITE_OK;
    }
    uint8_t header[4];
    const int rc = RealRead(header, sizeof(header), frameOffset);
    *pgno = Get32(header);
    return rc;
}

// A whole frame that does not open while the key is right: torn, stale or tampered.
// Its salt is returned inverted, so SQLite ends the log there, exactly as for a frame
// whose checksum fails.
int CCipherFile::ReportFrameInvalid(uint8_t* data, sqlite3_int64 offset,
                                    sqlite3_int64 frameOffset) {
    uint8_t salt[8];
    const int rc = RealRead(salt, sizeof(salt), 16);
    if (rc != SQLITE_OK) {
        return rc;
    }
    uint8_t* frameSalt = data + (frameOffset - offset) + 8;
    for (int i = 0; i < 8; ++i) {
        frameSalt[i] = static_cast<uint8_t>(~salt[i]);
    }
    sqlite3_log(SQLITE_NOTICE, "sxcipher: log frame at %lld does not authenticate; log ends there",
                frameOffset);
    return SQLITE_OK;
}

int CCipherFile::WriteWal(const uint8_t* data, int amount, sqlite3_int64 offset) {
    if (offset == 0) {
        if (amount >= kWalHeader && IsValidPageSize(Get32(data + 8))) {
            m_pageSize = static_cast<int>(Get32(data + 8));
        }
        return RealWrite(data, amount, offset);  // the log header stays clear
    }
    const int pageSize = WalPageSize();
    if (pageSize != 0 && offset >= kWalHeader) {
        const sqlite3_int64 within = (offset - kWalHeader) % (pageSize + kFrameHeader);
        if (within == 0 && amount == kFrameHeader) {
            m_lastHeaderOffset = offset;
            m_lastHeaderPgno = Get32(data);
            return RealWrite(data, amount, offset);  // frame headers stay clear
        }
        if (within == kFrameHeader && amount == pageSize) {
            return WriteWalPayload(data, amount, offset);
        }
    }
    sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: unexpected log write %d@%lld", amount, offset);
    return SQLITE_IOERR_WRITE;
}

int CCipherFile::WriteWalPayload(const uint8_t* data, int amount, sqlite3_int64 offset) {
    uint32_t pgno = m_lastHeaderPgno;
    if (m_lastHeaderOffset != offset - kFrameHeader) {
        // A page rewritten in place inside a transaction comes without its header.
        uint8_t header[4];
        const int rc = RealRead(header, sizeof(header), offset - kFrameHeader);
        if (rc != SQLITE_OK) {
            return rc;
        }
        pgno = Get32(header);
    }
    m_lastHeaderOffset = -1;
    const int dataSize = amount - kPageReserve;
    for (int i = dataSize; i < amount; ++i) {
        if (data[i] != 0) {
            // SQLite's checksum covers these bytes; decryption gives back zeros.
            sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: page %u has data in its reserved bytes",
                        pgno);
            return SQLITE_IOERR_WRITE;
        }
    }
    const uint8_t* key = Key();
    if (key == nullptr || !EnsureBuffer(amount)) {
        sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: log write without a key");
        return key == nullptr ? SQLITE_IOERR_WRITE : SQLITE_IOERR_NOMEM;
    }
    EncryptPage(key, data, m_buffer, amount, pgno, m_buffer + amount);
    return RealWrite(m_buffer, amount, offset);
}
