// One libarchive reading pass (see ArchiveHandle.h).
#include "archive/ArchiveHandle.h"

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

#include "archive/ArchiveError.h"
#include "system/RegularFile.h"

namespace {

// libarchive reads a file in blocks of this size.
constexpr size_t kReadBlockSize = 65536;
// The most that ReadData hands to its sink at once; it does not limit the size of an entry.
constexpr size_t kDataBlockSize = 65536;

// Must run before the archive is opened, since libarchive chooses among the readers registered by
// then. The Zip case registers no filter, so a zip wrapped in gzip is refused there.
void EnableFormats(archive* handle, ArchiveFormat format) {
    if (format == ArchiveFormat::Zip) {
        archive_read_support_format_zip(handle);
        return;
    }
    // Filters are peeled off before the formats bid, so a .tar.gz is recognised as tar under gzip.
    archive_read_support_filter_all(handle);
    archive_read_support_format_7zip(handle);
    archive_read_support_format_ar(handle);
    archive_read_support_format_cab(handle);
    archive_read_support_format_cpio(handle);
    archive_read_support_format_iso9660(handle);
    archive_read_support_format_lha(handle);
    archive_read_support_format_rar(handle);
    archive_read_support_format_rar5(handle);
    archive_read_support_format_tar(handle);
    archive_read_support_format_xar(handle);
    archive_read_support_format_zip(handle);
    // Bids lowest: only a compressed stream that no other format claims.
    archive_read_support_format_raw(handle);
}

}  // namespace

// A non-empty path wins and data is then ignored. When a constructor throws, the destructor does
// not run, so each failure after the allocation frees m_archive by hand; m_file, already a
// complete member, closes itself.
CArchiveHandle::CArchiveHandle(const QString& path, const QByteArray& data, ArchiveFormat format)
    : m_file(path.isEmpty() ? CUniqueFd() : OpenRegularFile(path)), m_archive(archive_read_new()) {
    if (m_archive == nullptr) {
        throw CArchiveError("Cannot allocate an archive reader");
    }
    EnableFormats(m_archive, format);
    if (!path.isEmpty() && m_file.Get() < 0) {
        archive_read_free(m_archive);
        throw CArchiveError("Cannot open archive: no readable regular file");
    }
    // libarchive reads the descriptor and leaves closing it to m_file.
    const int result =
        path.isEmpty() ? archive_read_open_memory(m_archive, data.constData(), size_t(data.size()))
                       : archive_read_open_fd(m_archive, m_file.Get(), kReadBlockSize);
    if (result != ARCHIVE_OK) {
        // The text belongs to the reader, so it is copied into message before the reader is freed.
        const std::string message =
            std::string("Cannot open archive: ") + (archive_error_string(m_archive) != nullptr
                                                        ? archive_error_string(m_archive)
                                                        : "unknown error");
        archive_read_free(m_archive);
        throw CArchiveError(message);
    }
}

CArchiveHandle::~CArchiveHandle() {
    // Runs before the members are destroyed, so the descriptor is still open while libarchive
    // finishes with it.
    archive_read_free(m_archive);
}

// libarchive may have no text for a failure, and building a std::string from null is undefined,
// hence the fallback.
void CArchiveHandle::Fail(const char* what) const {
    const char* reason = archive_error_string(m_archive);
    throw CArchiveError(std::string(what) + ": " + (reason != nullptr ? reason : "unknown error"));
}

// The entry belongs to the reader and is reused by the next call, so callers copy what they want
// to keep. Data of the previous entry left unread is skipped.
archive_entry* CArchiveHandle::NextEntry() {
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(m_archive, &entry);
    if (result == ARCHIVE_EOF) {
        return nullptr;
    }
    // A warning still delivers a usable entry, for example one whose name could not be converted,
    // so only worse results throw.
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        Fail("Cannot read archive entry");
    }
    // The raw reader takes any file: without a decompression filter in front of it
    // the file is plain data, not an archive.
    if (archive_format(m_archive) == ARCHIVE_FORMAT_RAW && archive_filter_count(m_archive) < 2) {
        // The count includes libarchive's innermost pass-through filter: a plain text file has 1
        // and is refused here, a .gz has 2 and passes. Format and filters are settled only once a
        // header was read, so the test cannot move to the constructor.
        throw CArchiveError("Cannot open archive: Unrecognized archive format");
    }
    return entry;
}

void CArchiveHandle::ReadData(const std::function<void(const char*, size_t)>& sink) {
    // One buffer serves all rounds, so the sink must copy bytes it wants to keep after it returns.
    std::vector<char> block(kDataBlockSize);
    for (;;) {
        // An entry of 150000 bytes arrives as 65536, 65536 and 18928, then 0 ends the loop. An
        // empty entry never reaches the sink.
        const la_ssize_t count = archive_read_data(m_archive, block.data(), block.size());
        if (count == 0) {
            return;
        }
        if (count < 0) {
            // Stored before Fail throws, because IsFatal is asked afterwards. Blocks already given
            // to the sink are not taken back, so after an exception its output is incomplete.
            m_fatal = count == ARCHIVE_FATAL;
            Fail("Cannot extract archive entry");
        }
        sink(block.data(), size_t(count));
    }
}

bool CArchiveHandle::IsSingleFile() const {
    // The format is known only after NextEntry has read a header; asked earlier, the answer is
    // false.
    return archive_format(m_archive) == ARCHIVE_FORMAT_RAW;
}
