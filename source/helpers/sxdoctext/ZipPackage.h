// A zip package held in memory (an Open XML, OpenDocument, EPUB or iWork file) as
// the readers see it: member names are looked up without regard to case, as Open
// XML part names compare, and each member read counts against the document's
// unpack budget, so a zip bomb stops at options.maxMemberBytes per member and
// options.maxTotalBytes in all. Two readers fill it: the archive layer's
// (ArchiveZipPackage.h) and the extractor's own small one (ZipDirectory.h).
// Never throws; one package, one thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "OfficeTextOptions.h"

class CZipPackage {
public:
    explicit CZipPackage(const OfficeTextOptions& options) : m_options(options) {}
    virtual ~CZipPackage() = default;
    CZipPackage(const CZipPackage&) = delete;
    CZipPackage& operator=(const CZipPackage&) = delete;

    // False when the bytes are not a readable zip.
    virtual bool IsOpen() const = 0;
    bool Has(const std::string& name) const;
    // Member names as stored, in archive order (regular files only).
    const std::vector<std::string>& Names() const { return m_names; }
    // The bytes of a member; false when it is missing, damaged or over budget.
    bool Read(const std::string& name, std::string& out) const;

protected:
    // Lists a regular member; index is the reader's own handle of it.
    void AddMember(const std::string& name, int index);
    // The bytes of member index, at most cap of them; false when it fails.
    virtual bool ReadMember(int index, size_t cap, std::string& out) const = 0;

private:
    const OfficeTextOptions& m_options;
    std::vector<std::string> m_names;
    std::map<std::string, int> m_indexByLowerName;
    mutable size_t m_nUnpacked = 0;
};
