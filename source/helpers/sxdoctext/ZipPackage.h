// A zip package held in memory (an Open XML, OpenDocument, EPUB or iWork file),
// read through the archive layer of the foundation library (archive/): member
// names are looked up without regard to case, as Open XML part names compare,
// and each member read counts against the document's unpack budget, so a zip
// bomb stops at options.maxMemberBytes per member and options.maxTotalBytes in
// all. Never throws; one reader, one thread.
#pragma once

#include <QByteArray>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "OfficeTextOptions.h"

class CArchiveReader;

class CZipPackage {
public:
    // bytes must outlive the package (it is read in place, not copied).
    CZipPackage(const std::string& bytes, const OfficeTextOptions& options);
    ~CZipPackage();
    CZipPackage(const CZipPackage&) = delete;
    CZipPackage& operator=(const CZipPackage&) = delete;

    // False when the bytes are not a readable zip.
    bool IsOpen() const { return m_reader != nullptr; }
    bool Has(const std::string& name) const;
    // Member names as stored, in archive order (regular files only).
    const std::vector<std::string>& Names() const { return m_names; }
    // The bytes of a member; false when it is missing, damaged or over budget.
    bool Read(const std::string& name, std::string& out) const;

private:
    const OfficeTextOptions& m_options;
    QByteArray m_data;
    std::unique_ptr<CArchiveReader> m_reader;
    std::vector<std::string> m_names;
    std::map<std::string, int> m_indexByLowerName;
    mutable size_t m_nUnpacked = 0;
};
