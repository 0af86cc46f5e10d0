// Both sides of the office-document extractor's module entries (see
// OfficeModules.h): built into the program and into each module.
#include <cstdio>

#include "OfficeModules.h"
#include "system/LazyModule.h"

// Carries a document reader's call across the module boundary. The program side looks up the
// entry, flattens the options and calls it with the caller's text; the module side rebuilds
// strings and options, runs the real reader and gives the whole text back through the sink.
void* OfficeModuleEntry(CLazyModule& module, const char* symbol) {
    void* entry = module.Symbol(symbol);
    if (entry == nullptr) {
        std::fprintf(stderr, "sxdoctext: %s\n", module.Error().c_str());
    }
    return entry;
}

// The initializer is positional, so its order must match the fields of SxOfficeOptions.
SxOfficeOptions ToModuleOptions(const OfficeTextOptions& options) {
    return SxOfficeOptions{options.tableStyle,        options.linkStyle,
                           options.listPrefix.data(), options.listPrefix.size(),
                           options.maxTextBytes,      options.maxMemberBytes,
                           options.maxTotalBytes,     options.maxDepth};
}

// Copies listPrefix by its size, so the result no longer depends on the caller's memory.
OfficeTextOptions FromModuleOptions(const SxOfficeOptions& options) {
    OfficeTextOptions result;
    result.tableStyle = options.tableStyle;
    result.linkStyle = options.linkStyle;
    result.listPrefix.assign(options.listPrefix, options.listPrefixSize);
    result.maxTextBytes = options.maxTextBytes;
    result.maxMemberBytes = options.maxMemberBytes;
    result.maxTotalBytes = options.maxTotalBytes;
    result.maxDepth = options.maxDepth;
    return result;
}

bool CallDocumentReader(SxDocumentReader* entry, const std::string& bytes,
                        const OfficeTextOptions& options, std::string& text) {
    if (entry == nullptr) {
        return false;
    }
    // A named local, because the entry receives its address and reads it during the call.
    const SxOfficeOptions moduleOptions = ToModuleOptions(options);
    CModuleResult result(text);
    return result.Take(
        entry(bytes.data(), bytes.size(), &moduleOptions, text.data(), text.size(), result.Sink()));
}

int RunDocumentReader(bool (*reader)(const std::string&, const OfficeTextOptions&, std::string&),
                      const char* bytes, size_t size, const SxOfficeOptions* options,
                      const char* text, size_t textSize, const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        const std::string document(bytes, size);
        // Starts from the caller's earlier text, so the reader appends to it as in a direct call.
        std::string out(text, textSize);
        const bool ok = reader(document, FromModuleOptions(*options), out);
        // Given whatever ok says, so a failed reader's partial text also goes back.
        GiveModuleResult(sink, out);
        return ok;
    });
}
