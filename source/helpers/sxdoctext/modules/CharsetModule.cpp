// Entries of libsxcharset.so: the conversions that need ICU (see OfficeModules.h).
#include "IcuCharset.h"
#include "OfficeModules.h"

// Wraps each ICU function in RunModuleEntry, rebuilding the charset name from pointer and size and
// sending text back through the sink. Detection reports true even when no charset was found, so an
// empty name is the only sign of that.
int SxIcuToUtf8(const char* data, size_t size, const char* charset, size_t charsetSize,
                const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        std::string out;
        const bool ok = officetext::IcuToUtf8(data, size, std::string(charset, charsetSize), out);
        // Given before ok is returned, so text appended ahead of a failed conversion is handed
        // over too.
        GiveModuleResult(sink, out);
        return ok;
    });
}

int SxIcuKnowsCharset(const char* charset, size_t charsetSize, const SxModuleSink* sink) {
    return RunModuleEntry(
        sink, [&] { return officetext::IcuKnowsCharset(std::string(charset, charsetSize)); });
}

int SxIcuDetectCharset(const char* data, size_t size, const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        GiveModuleResult(sink, officetext::IcuDetectCharset(data, size));
        return true;
    });
}
