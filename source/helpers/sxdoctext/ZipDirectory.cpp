// The extractor's own zip reader (see ZipDirectory.h).
#include "ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "LittleEndian.h"

using officetext::InBounds;
using officetext::ReadU16;
using officetext::ReadU32;

namespace {

// Reads a zip held in memory in two stages. The constructor finds the end record, walks the
// central directory and holds each entry against its local header; one mismatch drops all entries
// and leaves the archive unopened. ReadMember later unpacks single members, relying on the offsets
// and sizes settled at that point. Only a narrow layout is accepted: one disk, no zip64 or
// encryption, and members in file order from offset 0, none reaching into the next.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
// Sizes of the fixed parts of the end record, central header and local header; names, extra blocks
// and comments of variable length follow them.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxCommentSize = 0xffff;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// Flag bits: encrypted, strong encryption, masked local header.
constexpr uint16_t kEncryptionFlags = 0x0001 | 0x0040 | 0x2000;
// Flag bit: CRC and sizes follow the data instead of the local header.
constexpr uint16_t kDataDescriptorFlag = 0x0008;
// The archive layer never hands more than this to memory in one piece.
constexpr size_t kMaxMemoryBytes = size_t(1) << 30;
// Deflate expands a byte to at most 1032 (258 bytes per 2 bits): a member that
// lists more is lying, and failing it before the buffer is made keeps a lie from
// costing a buffer of the budget's size.
constexpr uint64_t kMaxInflateRatio = 1032;

// Extra blocks that change what the archive layer reads: zip64 sizes, a
// Unicode path that replaces the name, AES encryption.
bool HasForeignExtra(std::string_view extra) {
    size_t at = 0;
    uint16_t id = 0;
    uint16_t length = 0;
    // A block is an id, a length and that many bytes of data. The walk ends when no whole block
    // header is left.
    while (ReadU16(extra, at, id) && ReadU16(extra, at + 2, length)) {
        if (id == 0x0001 || id == 0x7075 || id == 0x9901) {
            return true;
        }
        at += 4 + size_t(length);
    }
    return false;
}

// A relative "/"-separated name of printable ASCII, no empty, "." or ".."
// component, none of the names a Mac zip hides its resource forks under.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.rfind("__MACOSX/", 0) == 0) {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
        // where it is unsigned they fail the second.
        if (c < 0x20 || c > 0x7e || c == '\\') {
            return false;
        }
    }
    size_t start = 0;
    // The "<=" gives a name ending in "/" one last, empty part, which is refused: in "a/" the
    // second part starts at 2, the size. A folder's own slash must therefore be stripped before
    // the call.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// True when the member is what its name says, as the archive layer reads it: a
// trailing "/" makes a folder whatever the attributes say; a file must be a
// regular one (Unix hosts list the type, and a missing type means regular; DOS
// and NTFS hosts set a folder bit).
bool IsPlainKind(uint16_t madeBy, uint32_t attributes, bool isDir) {
    if (isDir) {
        return true;
    }
    const unsigned host = madeBy >> 8;
    if (host == 3) {
        // Unix hosts keep the file mode in the upper 16 bits; links and devices have another type
        // than 0100000 and are refused.
        const uint32_t type = (attributes >> 16) & 0170000;
        return type == 0 || type == 0100000;
    }
    return (host == 0 || host == 10) && (attributes & 0x10) == 0;
}

}  // namespace

CZipDirectory::CZipDirectory(const std::string& bytes, const OfficeTextOptions& options)
    : CZipPackage(options), m_bytes(bytes) {
    size_t offset = 0;
    size_t size = 0;
    size_t count = 0;
    if (!ReadEndRecord(offset, size, count) || !ReadDirectory(offset, size, count)) {
        // Entries read before the failure are dropped as well, so a damaged archive shows no
        // members at all.
        m_entries.clear();
        return;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].isDir) {
            // The number handed over is the position in m_entries, which ReadMember takes as its
            // index, so the vector must keep its order from here on.
            AddMember(m_entries[i].name, int(i));
        }
    }
    m_bOpen = true;
}

bool CZipDirectory::ReadEndRecord(size_t& directoryOffset, size_t& directorySize,
                                  size_t& count) const {
    // The lower bound also keeps the subtraction of kEndSize below from wrapping.
    if (m_bytes.size() < kEndSize || m_bytes.size() > size_t(INT32_MAX)) {
        return false;
    }
    const size_t lowest = m_bytes.size() - std::min(m_bytes.size(), kEndSize + kMaxCommentSize);
    // The record may be followed by a comment of up to 65535 bytes, so the search runs backwards
    // from the last place it fits. The + 1 goes with the at-- in the test: the first position
    // tried is size - 22 and the last is lowest itself, even when that is 0.
    for (size_t at = m_bytes.size() - kEndSize + 1; at-- > lowest;) {
        uint32_t signature = 0;
        uint16_t commentSize = 0;
        ReadU32(m_bytes, at, signature);
        ReadU16(m_bytes, at + 20, commentSize);
        // The signature can also turn up inside a comment, so a candidate counts only when its own
        // comment ends exactly at the end of the file.
        if (signature != kEndSignature || at + kEndSize + commentSize != m_bytes.size()) {
            continue;
        }
        uint16_t disk = 1, directoryDisk = 1, diskCount = 0, total = 0;
        uint32_t size = 0, offset = 0, locator = 0;
        ReadU16(m_bytes, at + 4, disk);
        ReadU16(m_bytes, at + 6, directoryDisk);
        ReadU16(m_bytes, at + 8, diskCount);
        ReadU16(m_bytes, at + 10, total);
        ReadU32(m_bytes, at + 12, size);
        ReadU32(m_bytes, at + 16, offset);
        // A zip64 locator is 20 bytes long and stands directly before the end record.
        const bool zip64 =
            at >= 20 && ReadU32(m_bytes, at - 20, locator) && locator == kZip64LocatorSignature;
        // The directory must end where this record begins, with nothing in between. A count of
        // 0xffff is the zip64 mark for a number kept elsewhere, and refusing 0 lets ReadDirectory
        // use front(). A candidate failing here ends the search; no earlier one is tried.
        if (zip64 || disk != 0 || directoryDisk != 0 || diskCount != total || total == 0 ||
            total == 0xffff || size_t(offset) + size != at) {
            return false;
        }
        directoryOffset = offset;
        directorySize = size;
        count = total;
        return true;
    }
    return false;
}

bool CZipDirectory::ReadDirectory(size_t offset, size_t size, size_t count) {
    size_t at = offset;
    const size_t end = offset + size;
    for (size_t i = 0; i < count; ++i) {
        Entry entry;
        if (!ReadCentralHeader(at, end, entry)) {
            return false;
        }
        // One past the previous entry's offset, so local offsets must rise strictly and no two
        // entries can share a local header.
        const size_t expected = m_entries.empty() ? 0 : m_entries.back().localOffset + 1;
        if (entry.localOffset < expected) {
            return false;
        }
        m_entries.push_back(std::move(entry));
    }
    // The counted headers must fill the directory exactly, with no bytes left over.
    if (at != end) {
        return false;
    }
    // A second pass, because a member may reach only as far as the next local header, which is
    // unknown until all entries are read. With headers at 0 and 120 and the directory at 300, the
    // limits are 120 and 300.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const size_t limit = i + 1 < m_entries.size() ? m_entries[i + 1].localOffset : offset;
        if (!ReadLocalHeader(m_entries[i], limit)) {
            return false;
        }
    }
    return m_entries.front().localOffset == 0;
}

bool CZipDirectory::ReadCentralHeader(size_t& at, size_t end, Entry& entry) const {
    uint32_t signature = 0, attributes = 0, localOffset = 0;
    uint16_t madeBy = 0, nameSize = 0, extraSize = 0, commentSize = 0, disk = 0;
    if (!InBounds(end, at, kCentralSize) || !ReadU32(m_bytes, at, signature) ||
        signature != kCentralSignature) {
        return false;
    }
    ReadU16(m_bytes, at + 4, madeBy);
    ReadU16(m_bytes, at + 8, entry.flags);
    ReadU16(m_bytes, at + 10, entry.method);
    ReadU32(m_bytes, at + 16, entry.crc);
    ReadU32(m_bytes, at + 20, entry.packedSize);
    ReadU32(m_bytes, at + 24, entry.size);
    ReadU16(m_bytes, at + 28, nameSize);
    ReadU16(m_bytes, at + 30, extraSize);
    ReadU16(m_bytes, at + 32, commentSize);
    ReadU16(m_bytes, at + 34, disk);
    ReadU32(m_bytes, at + 38, attributes);
    ReadU32(m_bytes, at + 42, localOffset);
    // Three 16-bit lengths, added as size_t so that the sum cannot wrap.
    const size_t variable = size_t(nameSize) + extraSize + commentSize;
    if (!InBounds(end, at + kCentralSize, variable)) {
        return false;
    }
    const std::string_view name = m_bytes.substr(at + kCentralSize, nameSize);
    const std::string_view extra = m_bytes.substr(at + kCentralSize + nameSize, extraSize);
    at += kCentralSize + variable;
    entry.isDir = !name.empty() && name.back() == '/';
    // The slash is taken off so that IsPlainName sees no empty last part; isDir keeps the fact for
    // the comparison with the local header.
    entry.name.assign(name.substr(0, name.size() - (entry.isDir ? 1 : 0)));
    entry.localOffset = localOffset;
    const bool plainMethod = entry.method == kStored || entry.method == kDeflated;
    // UINT32_MAX marks a size kept in a zip64 block. Stored data must have equal sizes, which
    // Inflate relies on when it copies the bytes as they are.
    const bool plainSizes = entry.size != UINT32_MAX && entry.packedSize != UINT32_MAX &&
                            (entry.method != kStored || entry.size == entry.packedSize) &&
                            (!entry.isDir || entry.size == 0);
    return disk == 0 && (entry.flags & kEncryptionFlags) == 0 && plainMethod && plainSizes &&
           !HasForeignExtra(extra) && IsPlainName(entry.name) &&
           IsPlainKind(madeBy, attributes, entry.isDir);
}

bool CZipDirectory::ReadLocalHeader(Entry& entry, size_t limit) const {
    const size_t at = entry.localOffset;
    uint32_t signature = 0, crc = 0, packedSize = 0, size = 0;
    uint16_t flags = 0, method = 0, nameSize = 0, extraSize = 0;
    if (!InBounds(limit, at, kLocalSize) || !ReadU32(m_bytes, at, signature) ||
        signature != kLocalSignature) {
        return false;
    }
    ReadU16(m_bytes, at + 6, flags);
    ReadU16(m_bytes, at + 8, method);
    ReadU32(m_bytes, at + 14, crc);
    ReadU32(m_bytes, at + 18, packedSize);
    ReadU32(m_bytes, at + 22, size);
    ReadU16(m_bytes, at + 26, nameSize);
    ReadU16(m_bytes, at + 28, extraSize);
    entry.dataOffset = at + kLocalSize + nameSize + extraSize;
    // The name and extra block, then the packed data, must end by limit. Room may be left before
    // it, as a data descriptor needs.
    if (!InBounds(limit, at + kLocalSize, size_t(nameSize) + extraSize) ||
        !InBounds(limit, entry.dataOffset, entry.packedSize)) {
        return false;
    }
    const std::string_view name = m_bytes.substr(at + kLocalSize, nameSize);
    const std::string_view extra = m_bytes.substr(at + kLocalSize + nameSize, extraSize);
    const std::string listed = entry.isDir ? entry.name + '/' : entry.name;
    // With a data descriptor the local fields are not compared, and the central directory's values
    // are the ones used. The exact comparison of flags below means both headers must announce the
    // descriptor.
    const bool sizesAgree =
        (flags & kDataDescriptorFlag) != 0 ||
        (crc == entry.crc && packedSize == entry.packedSize && size == entry.size);
    return flags == entry.flags && method == entry.method && name == listed && sizesAgree &&
           !HasForeignExtra(extra);
}

bool CZipDirectory::ReadMember(int index, size_t cap, std::string& out) const {
    const Entry& entry = m_entries[size_t(index)];
    // Computed in 64 bits so that the product cannot overflow: 10 packed bytes allow up to 10 *
    // 1032 + 8 = 10328.
    const bool possible = uint64_t(entry.size) <= uint64_t(entry.packedSize) * kMaxInflateRatio + 8;
    // The order matters: the size tests come before Inflate, which makes a buffer of the listed
    // size, and the CRC needs the finished output. The failure is sticky: after one bad member, or
    // one larger than cap, all later reads fail too.
    if (m_bFailed || !possible || entry.size > std::min(cap, kMaxMemoryBytes) ||
        !Inflate(entry, out) ||
        crc32(0, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size())) != entry.crc) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CZipDirectory::Inflate(const Entry& entry, std::string& out) const {
    const std::string_view packed = m_bytes.substr(entry.dataOffset, entry.packedSize);
    if (entry.method == kStored) {
        out.assign(packed);
        return true;
    }
    out.resize(entry.size);
    z_stream stream{};
    // Negative window bits select raw deflate data; zip members carry no zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return false;
    }
    // zlib's next_in is not const by default, but inflate does not write to its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // The buffer has exactly the listed size, so one call must finish. A longer stream runs out of
    // room and does not reach Z_STREAM_END; a shorter one ends with total_out below the listed
    // size.
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.total_out == entry.size;
    inflateEnd(&stream);
    return whole;
}
