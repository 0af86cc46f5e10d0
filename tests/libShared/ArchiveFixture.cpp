// libarchive-written test archives (see ArchiveFixture.h).
#include "ArchiveFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <QFile>
#include <memory>

namespace sxtest {

namespace {

// Writes a list of members to an archive on disk through libarchive. WriteArchive owns the writer,
// lets SetFormat choose the container and compression before the file is opened, then has
// WriteMember add each entry in list order as a header followed by its data. The first step that
// fails ends the work with false, and the smart pointers free the handles on every path.
bool SetFormat(archive* out, ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Zip:
            return archive_write_set_format_zip(out) == ARCHIVE_OK;
        case ArchiveKind::Tar:
            return archive_write_set_format_pax_restricted(out) == ARCHIVE_OK;
        case ArchiveKind::TarGz:
            return archive_write_set_format_pax_restricted(out) == ARCHIVE_OK &&
                   archive_write_add_filter_gzip(out) == ARCHIVE_OK;
        case ArchiveKind::SevenZip:
            return archive_write_set_format_7zip(out) == ARCHIVE_OK;
    }
    return false;
}

bool WriteMember(archive* out, const ArchiveMember& member) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    const QByteArray path = member.path.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), path.constData());
    archive_entry_set_mtime(entry.get(), member.mtime, 0);
    if (member.kind == ArchiveMember::Dir) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
    } else if (member.kind == ArchiveMember::Link) {
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_perm(entry.get(), 0777);
        // For a link, data holds the target path instead of file content.
        archive_entry_set_symlink(entry.get(), member.data.constData());
    } else {
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size must be known before the header is written, because libarchive accepts no more
        // data for the entry than its header announces.
        archive_entry_set_size(entry.get(), member.data.size());
    }
    if (archive_write_header(out, entry.get()) != ARCHIVE_OK) {
        return false;
    }
    if (member.kind == ArchiveMember::File && !member.data.isEmpty()) {
        // The call returns the number of bytes taken or a negative error code, so a short write
        // also counts as failure.
        return archive_write_data(out, member.data.constData(), size_t(member.data.size())) ==
               member.data.size();
    }
    return true;
}

}  // namespace

bool WriteArchive(const QString& path, ArchiveKind kind,
                  const std::vector<ArchiveMember>& members) {
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(),
                                                                archive_write_free);
    if (!SetFormat(out.get(), kind) ||
        archive_write_open_filename(out.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        return false;
    }
    for (const ArchiveMember& member : members) {
        if (!WriteMember(out.get(), member)) {
            return false;
        }
    }
    // Closing writes the end of the archive, such as the central directory of a zip, so success is
    // known only after it.
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

}  // namespace sxtest
