// Zip packages of the office-text layer (see ZipPackage.h).
#include "ZipPackage.h"

#include <algorithm>

// Finds members by lower-cased name and meters unpacking: a read is capped by the smaller of the
// remaining total and the per-member limit, and only a successful read is charged. When names
// differ only in case, the first one added keeps the lookup.
void CZipPackage::AddMember(const std::string& name, int index) {
    m_names.push_back(name);
    m_indexByLowerName.emplace(AsciiLower(name), index);
}

bool CZipPackage::Has(const std::string& name) const {
    return m_indexByLowerName.count(AsciiLower(name)) > 0;
}

bool CZipPackage::Read(const std::string& name, std::string& out) const {
    out.clear();
    const auto found = m_indexByLowerName.find(AsciiLower(name));
    if (!IsOpen() || found == m_indexByLowerName.end()) {
        return false;
    }
    // The inner min keeps this unsigned subtraction from wrapping once the total is used up.
    const size_t left = m_options.maxTotalBytes - std::min(m_nUnpacked, m_options.maxTotalBytes);
    const size_t cap = std::min(left, m_options.maxMemberBytes);
    if (!ReadMember(found->second, cap, out)) {
        out.clear();
        return false;
    }
    m_nUnpacked += out.size();
    return true;
}
