// Entry of libsxofficezip.so: the zip-based office formats (see OfficeModules.h).
#include "OfficeModules.h"
#include "ZipText.h"

bool SxZipToText(const std::string& bytes, const OfficeTextOptions& options,
                 std::string& utf8Text) {
    return ZipToText(bytes, options, utf8Text);
}
