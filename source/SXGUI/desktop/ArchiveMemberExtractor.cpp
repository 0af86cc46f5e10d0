// Extraction of a nested archive member (see ArchiveMemberExtractor.h).
#include "desktop/ArchiveMemberExtractor.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>
#include <memory>

#include "archive/ArchiveReader.h"
#include "core/AppPath.h"

// Walks down a chain of nested archives: for each level Extract has ExtractLevel open the current
// container, find the member and pass it to ToMemory or ToFolder, and that member is the container
// of the next level. The container is m_buffer with m_bufferName when m_inMemory is set, otherwise
// the file m_currentFile. New folders stay listed in m_folders until success hands over the
// result, so a failure can remove them all.
CArchiveMemberExtractor::CArchiveMemberExtractor(bool nestedInMemoryOnly, qint64 memoryLimit)
    : m_nestedInMemoryOnly(nestedInMemoryOnly), m_memoryLimit(memoryLimit) {}

CArchiveMemberExtractor::~CArchiveMemberExtractor() {
    RemoveFolders();
}

QString CArchiveMemberExtractor::Extract(const QString& rootPath,
                                         const std::vector<ContainerLevel>& levels) {
    m_rootPath = rootPath;
    m_currentFile = rootPath;
    for (size_t i = 0; i < levels.size(); ++i) {
        bool done = false;
        try {
            done = ExtractLevel(levels[i], i + 1 == levels.size());
        } catch (const std::exception&) {
            done = false;  // the archive layer's CArchiveError, or memory
        }
        if (!done) {
            RemoveFolders();
            return QString();
        }
    }
    // Without levels m_currentFile is still the root archive, which must not be handed out as a
    // temporary file.
    if (levels.empty() || m_inMemory) {
        return QString();
    }
    m_folders.clear();  // the result's folder goes with the result (RemoveTempFile)
    return m_currentFile;
}

// With the entries folder, a, folder, b, index 1 gives b, whose own item.index may differ;
// extraction uses the latter. The pointer leads into the reader's list and must not outlive the
// reader.
const CArchiveItem* CArchiveMemberExtractor::ListedItem(const CArchiveReader& reader, int index) {
    int listed = 0;
    for (const CArchiveItem& item : reader.GetItems()) {
        if (item.isDir) {
            continue;
        }
        if (listed++ == index) {
            return &item;
        }
    }
    return nullptr;
}

bool CArchiveMemberExtractor::ExtractLevel(const ContainerLevel& level, bool last) {
    const QString name = m_inMemory ? m_bufferName : m_currentFile;
    // Only the last suffix counts: "Docs.TAR.GZ" gives "gz".
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (!IsArchiveExt(suffix)) {
        return false;
    }
    const ArchiveFormat format = CArchiveReader::FormatFromExtension(suffix);
    const std::unique_ptr<CArchiveReader> reader(
        m_inMemory ? new CArchiveReader(m_buffer, format, m_bufferName)
                   : new CArchiveReader(m_currentFile, format));
    const CArchiveItem* item = ListedItem(*reader, level.index);
    // An empty member counts as a failure, also at the last level.
    if (!item || item->size == 0 || item->path.isEmpty()) {
        return false;
    }
    // With a limit of 100, an inner archive of 99 bytes goes to memory and one of 100 does not.
    // The last level goes to disk whatever its size.
    if (!last && item->size < quint64(m_memoryLimit)) {
        ToMemory(*reader, *item);
        return !m_buffer.isEmpty();
    }
    if (!last && m_nestedInMemoryOnly) {
        return false;  // an inner archive this large is not written to disk
    }
    return ToFolder(*reader, *item, level.containerId);
}

void CArchiveMemberExtractor::ToMemory(const CArchiveReader& reader, const CArchiveItem& item) {
    // Extracted into a local first, because the reader may still be reading m_buffer or the
    // current file. DropCurrentFile must then run before m_inMemory changes, as it tests that
    // flag.
    QByteArray bytes = reader.ExtractToMemory(item.index, m_memoryLimit);
    DropCurrentFile();
    m_buffer = std::move(bytes);
    m_bufferName = item.name;
    m_inMemory = true;
}

bool CArchiveMemberExtractor::ToFolder(const CArchiveReader& reader, const CArchiveItem& item,
                                       qint64 containerId) {
    // A member that would land outside its folder, or is no regular file, is refused.
    if (!item.IsExtractable()) {
        return false;
    }
    QTemporaryDir folder(GetTempPath(QString::number(containerId)) + "-XXXXXX");
    if (!folder.isValid()) {
        return false;
    }
    // Otherwise the folder would vanish with this local object at the return; from here on
    // m_folders answers for it.
    folder.setAutoRemove(false);
    m_folders << folder.path();
    const QStringList written = reader.ExtractToFolder(folder.path(), {item.index});
    if (written.size() != 1) {
        return false;
    }
    // Runs while m_currentFile and m_inMemory still describe the old container; after the
    // assignment it would delete the new file.
    DropCurrentFile();
    m_currentFile = written.first();
    m_buffer.clear();
    m_inMemory = false;
    return true;
}

void CArchiveMemberExtractor::DropCurrentFile() {
    // While in memory, m_currentFile may still name a file dropped at an earlier level.
    if (!m_inMemory && m_currentFile != m_rootPath) {
        RemoveTempFile(m_currentFile, true);
    }
}

void CArchiveMemberExtractor::RemoveFolders() {
    for (const QString& folder : qAsConst(m_folders)) {
        QDir(folder).removeRecursively();
    }
    m_folders.clear();
}
