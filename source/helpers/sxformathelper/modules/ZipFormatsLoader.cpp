// The readers of the zip-based formats in libsxformatreaders.so: those of
// libsxformatzip.so, loaded on the first such document (see FormatModules.h). They
// take the place of OfdReader.cpp, MindMapReaders.cpp and EnbxReader.cpp there.
#include <stdexcept>
#include <string>

#include "EnbxReader.h"
#include "FormatModules.h"
#include "MindMapReaders.h"
#include "OfdReader.h"

namespace {

// Runs the module's entry; a module or entry that is missing is an error that
// ends the run, as an archive library that cannot be loaded is.
void RunZipReader(const char* entryName, QString& text, const QString& path, qint64 limit) {
    static CLazyModule module(kFormatZipModule);
    SxZipFormatReader* entry = module.Function<SxZipFormatReader>(entryName);
    if (entry == nullptr) {
        throw std::runtime_error(module.Error());
    }
    std::string utf16;
    CModuleResult result(utf16);
    result.Take(entry(reinterpret_cast<const char16_t*>(path.utf16()), size_t(path.size()), limit,
                      reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()),
                      result.Sink()));
    text = QString(reinterpret_cast<const QChar*>(utf16.data()), int(utf16.size() / sizeof(QChar)));
}

}  // namespace

void extractOfd(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractOfd", text, path, limit);
}

void extractEddx(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractEddx", text, path, limit);
}

void extractXmind(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractXmind", text, path, limit);
}

void extractMmap(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractMmap", text, path, limit);
}

void extractLighten(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractLighten", text, path, limit);
}

void extractEnbx(QString& text, const QString& path, qint64 limit) {
    RunZipReader("SxExtractEnbx", text, path, limit);
}
