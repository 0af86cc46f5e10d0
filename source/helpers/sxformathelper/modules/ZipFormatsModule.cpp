// Entries of libsxformatzip.so: the zip-based special formats (see FormatModules.h).
#include <QString>

#include "EnbxReader.h"
#include "FormatModules.h"
#include "MindMapReaders.h"
#include "OfdReader.h"

namespace {

using Reader = void(QString&, const QString&, qint64);

// Common body of the entries below: rebuilds the QString arguments from raw UTF-16, runs the given
// reader and returns the resulting text through the sink. Lengths are in code units and are
// narrowed to int for QString.
int RunZipReader(Reader* reader, const char16_t* path, size_t pathUnits, long long limit,
                 const char16_t* text, size_t textUnits, const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        // Starts with the caller's text because the readers append to it and may measure the limit
        // against the whole: with 60 units present and a limit of 100, extractOfd stops after the
        // page that brings 40 more.
        QString out(reinterpret_cast<const QChar*>(text), int(textUnits));
        reader(out, QString(reinterpret_cast<const QChar*>(path), int(pathUnits)), limit);
        // The sink counts bytes, not code units: a text of 3 units is passed as 6 bytes. It
        // receives the earlier text as well, so the caller must replace its own text, not append.
        sink->assign(sink->context, reinterpret_cast<const char*>(out.constData()),
                     size_t(out.size()) * sizeof(QChar));
        return true;
    });
}

}  // namespace

int SxExtractOfd(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                 size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractOfd, path, pathUnits, limit, text, textUnits, sink);
}

int SxExtractEddx(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                  size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractEddx, path, pathUnits, limit, text, textUnits, sink);
}

int SxExtractXmind(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                   size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractXmind, path, pathUnits, limit, text, textUnits, sink);
}

int SxExtractMmap(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                  size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractMmap, path, pathUnits, limit, text, textUnits, sink);
}

int SxExtractLighten(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                     size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractLighten, path, pathUnits, limit, text, textUnits, sink);
}

int SxExtractEnbx(const char16_t* path, size_t pathUnits, long long limit, const char16_t* text,
                  size_t textUnits, const SxModuleSink* sink) {
    return RunZipReader(extractEnbx, path, pathUnits, limit, text, textUnits, sink);
}
