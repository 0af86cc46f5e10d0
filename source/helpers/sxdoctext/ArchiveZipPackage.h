// A zip package read through the archive layer of the foundation library
// (archive/, over libarchive): every zip it can read, whatever its methods,
// encryption flags, zip64 records or name encodings. Never throws.
#pragma once

#include <QByteArray>
#include <memory>
#include <string>

#include "ZipPackage.h"

class CArchiveReader;

class CArchiveZipPackage : public CZipPackage {
public:
    // bytes must outlive the package (it is read in place, not copied).
    CArchiveZipPackage(const std::string& bytes, const OfficeTextOptions& options);
    ~CArchiveZipPackage() override;

    bool IsOpen() const override { return m_reader != nullptr; }

protected:
    bool ReadMember(int index, size_t cap, std::string& out) const override;

private:
    QByteArray m_data;
    std::unique_ptr<CArchiveReader> m_reader;
};
