// Zip packages read through the archive layer (see ArchiveZipPackage.h).
#include "ArchiveZipPackage.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveReader.h"

// Opens the caller's bytes as a zip and registers each extractable item with the base class under
// its path and archive index, which ReadMember later uses to extract it. If the reader cannot be
// opened, m_reader stays null and IsOpen answers false.
CArchiveZipPackage::CArchiveZipPackage(const std::string& bytes, const OfficeTextOptions& options)
    : CZipPackage(options), m_data(QByteArray::fromRawData(bytes.data(), int(bytes.size()))) {
    if (bytes.size() > size_t(INT32_MAX)) {
        return;
    }
    try {
        m_reader = std::make_unique<CArchiveReader>(m_data, ArchiveFormat::Zip);
    } catch (const CArchiveError&) {
        return;
    }
    for (const CArchiveItem& item : m_reader->GetItems()) {
        if (item.IsExtractable()) {
            AddMember(item.path.toStdString(), item.index);
        }
    }
}

// Defined here because destroying the unique_ptr needs the complete CArchiveReader type.
CArchiveZipPackage::~CArchiveZipPackage() = default;

bool CArchiveZipPackage::ReadMember(int index, size_t cap, std::string& out) const {
    try {
        const QByteArray bytes = m_reader->ExtractToMemory(index, qint64(cap));
        // Reached only after a successful extraction, so a CArchiveError leaves out as it was.
        out.assign(bytes.constData(), size_t(bytes.size()));
        return true;
    } catch (const CArchiveError&) {
        return false;
    }
}
