// The extractor's own zip reader for the plain packages that office programs and
// e-book tools write, so a zip document needs no archive library: members stored
// or deflated (zlib raw inflate, CRC-32 checked), found through the central
// directory, one local header in front of each member's data.
//
// Format read (little-endian; signatures PK\1\2, PK\3\4, PK\5\6):
//   end record     at the file's end, its comment running exactly to the end:
//                  disk 0, the entry count, the directory's size and offset
//   directory      one header per member: flags, method, CRC-32, packed and
//                  unpacked size, name, extra blocks, attributes, local offset
//   local header   name and extra blocks again, then the member's packed data
//
// It reads only what it can read exactly as the archive layer does
// (ArchiveZipPackage.h). IsOpen is false, and the document goes to the archive
// layer, for anything else: zip64 records, encryption, methods other than stored
// and deflated, names that are not plain ASCII relative paths, links, data in
// front of the first member, members out of order, overlapping or running past
// the directory, headers that disagree. Every offset and size is checked against
// the file's size before it is used. A member that fails to read (bad CRC,
// broken stream, size other than listed, over the budget) sets Failed: the
// caller then reads the whole document through the archive layer, so the text
// and the errors of a damaged or hostile zip stay the archive layer's.
// Never throws; one package, one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ZipPackage.h"

class CZipDirectory : public CZipPackage {
public:
    // bytes must outlive the package (it is read in place, not copied).
    CZipDirectory(const std::string& bytes, const OfficeTextOptions& options);

    bool IsOpen() const override { return m_bOpen; }
    // True once a member failed to read here (see the top of this file).
    bool Failed() const { return m_bFailed; }

protected:
    bool ReadMember(int index, size_t cap, std::string& out) const override;

private:
    struct Entry {
        std::string name;
        size_t localOffset = 0;
        size_t dataOffset = 0;
        uint32_t packedSize = 0;
        uint32_t size = 0;
        uint32_t crc = 0;
        uint16_t flags = 0;
        uint16_t method = 0;
        bool isDir = false;
    };

    bool ReadEndRecord(size_t& directoryOffset, size_t& directorySize, size_t& count) const;
    bool ReadDirectory(size_t offset, size_t size, size_t count);
    bool ReadCentralHeader(size_t& at, size_t end, Entry& entry) const;
    bool ReadLocalHeader(Entry& entry, size_t limit) const;
    bool Inflate(const Entry& entry, std::string& out) const;

    std::string_view m_bytes;
    std::vector<Entry> m_entries;
    bool m_bOpen = false;
    mutable bool m_bFailed = false;
};
