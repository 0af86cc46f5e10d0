// Zip packages of the office-text layer (see ZipPackage.h).
#include "ZipPackage.h"

#include <algorithm>

#include "archive/ArchiveError.h"
#include "archive/ArchiveReader.h"

CZipPackage::CZipPackage(const std::string& bytes, const OfficeTextOptions& options)
    : m_options(options), m_data(QByteArray::fromRawData(bytes.data(), int(bytes.size()))) {
    if (bytes.size() > size_t(INT32_MAX)) {
        return;
    }
    try {
        m_reader = std::make_unique<CArchiveReader>(m_data, ArchiveFormat::Zip);
    } catch (const CArchiveError&) {
        return;
    }
    for (const CArchiveItem& item : m_reader->GetItems()) {
        if (!item.IsExtractable()) {
            continue;
        }
        const std::string name = item.path.toStdString();
        m_names.push_back(name);
        m_indexByLowerName.emplace(AsciiLower(name), item.index);
    }
}

CZipPackage::~CZipPackage() = default;

bool CZipPackage::Has(const std::string& name) const {
    return m_indexByLowerName.count(AsciiLower(name)) > 0;
}

bool CZipPackage::Read(const std::string& name, std::string& out) const {
    out.clear();
    const auto found = m_indexByLowerName.find(AsciiLower(name));
    if (!m_reader || found == m_indexByLowerName.end()) {
        return false;
    }
    const size_t left = m_options.maxTotalBytes - std::min(m_nUnpacked, m_options.maxTotalBytes);
    const size_t cap = std::min(left, m_options.maxMemberBytes);
    try {
        const QByteArray bytes = m_reader->ExtractToMemory(found->second, qint64(cap));
        m_nUnpacked += size_t(bytes.size());
        out.assign(bytes.constData(), size_t(bytes.size()));
        return true;
    } catch (const CArchiveError&) {
        return false;
    }
}
