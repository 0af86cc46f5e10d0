// sxdoctext's ICU conversions: those of libsxcharset.so, loaded on the first text
// that needs one (see OfficeModules.h). Takes the place of IcuCharset.cpp in the
// program; without the module every charset reads as unknown.
#include "IcuCharset.h"
#include "OfficeModules.h"
#include "system/LazyModule.h"

namespace officetext {
namespace {

void* CharsetEntry(const char* symbol) {
    static CLazyModule module(kCharsetModule);
    return OfficeModuleEntry(module, symbol);
}

}  // namespace

bool IcuToUtf8(const char* data, size_t length, const std::string& charset, std::string& out) {
    static auto* const entry =
        reinterpret_cast<decltype(&SxIcuToUtf8)>(CharsetEntry("SxIcuToUtf8"));
    if (entry == nullptr) {
        return false;
    }
    std::string appended;
    CModuleResult result(appended);
    const bool ok = result.Take(entry(data, length, charset.data(), charset.size(), result.Sink()));
    out += appended;
    return ok;
}

bool IcuKnowsCharset(const std::string& charset) {
    static auto* const entry =
        reinterpret_cast<decltype(&SxIcuKnowsCharset)>(CharsetEntry("SxIcuKnowsCharset"));
    if (entry == nullptr) {
        return false;
    }
    std::string unused;
    CModuleResult result(unused);
    return result.Take(entry(charset.data(), charset.size(), result.Sink()));
}

std::string IcuDetectCharset(const char* data, size_t length) {
    static auto* const entry =
        reinterpret_cast<decltype(&SxIcuDetectCharset)>(CharsetEntry("SxIcuDetectCharset"));
    std::string charset;
    if (entry != nullptr) {
        CModuleResult result(charset);
        result.Take(entry(data, length, result.Sink()));
    }
    return charset;
}

}  // namespace officetext
