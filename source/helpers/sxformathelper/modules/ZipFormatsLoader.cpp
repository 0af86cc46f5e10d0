// sxformathelper's readers of the zip-based formats: those of libsxformatzip.so,
// loaded on the first such document (see FormatModules.h). They take the place of
// OfdReader.cpp, MindMapReaders.cpp and EnbxReader.cpp in the program.
#include <stdexcept>

#include "EnbxReader.h"
#include "FormatModules.h"
#include "MindMapReaders.h"
#include "OfdReader.h"

namespace {

using ZipReader = void(QString&, const QString&, qint64);

// Runs the module's entry; a module or entry that is missing is an error that
// ends the run, as an archive library that cannot be loaded is.
void RunZipReader(const char* entryName, QString& text, const QString& path, qint64 limit) {
    static CLazyModule module(kFormatZipModule);
    ZipReader* entry = module.Function<ZipReader>(entryName);
    if (entry == nullptr) {
        throw std::runtime_error(module.Error());
    }
    entry(text, path, limit);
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
