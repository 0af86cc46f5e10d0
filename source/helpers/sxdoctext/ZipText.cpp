// Text of the zip-based office formats (see ZipText.h).
#include "ZipText.h"

#include "ArchiveZipPackage.h"
#include "ZipPackageText.h"

bool ZipToText(const std::string& bytes, const OfficeTextOptions& options, std::string& text) {
    const CArchiveZipPackage zip(bytes, options);
    return zip.IsOpen() && ZipPackageToText(zip, options, text);
}
