// sxdoctext's ZipToText: a plain package is read by the program's own zip reader
// (ZipDirectory.h); any other, or one whose member fails to read there, goes to
// the reader in libsxofficezip.so, loaded on the first such document (see
// OfficeModules.h). Takes the place of ZipText.cpp in the program.
#include "OfficeModules.h"
#include "ZipDirectory.h"
#include "ZipPackageText.h"
#include "ZipText.h"
#include "system/LazyModule.h"

namespace {

bool ArchiveZipToText(const std::string& bytes, const OfficeTextOptions& options,
                      std::string& utf8Text) {
    static CLazyModule module(kOfficeZipModule);
    static auto* const entry =
        reinterpret_cast<SxDocumentReader*>(OfficeModuleEntry(module, "SxZipToText"));
    return CallDocumentReader(entry, bytes, options, utf8Text);
}

}  // namespace

bool ZipToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    const size_t kept = utf8Text.size();
    {
        const CZipDirectory zip(bytes, options);
        if (zip.IsOpen()) {
            const bool ok = ZipPackageToText(zip, options, utf8Text);
            if (!zip.Failed()) {
                return ok;
            }
        }
    }
    utf8Text.resize(kept);
    return ArchiveZipToText(bytes, options, utf8Text);
}
