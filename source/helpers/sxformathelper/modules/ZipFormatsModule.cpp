// Entries of libsxformatzip.so: the zip-based special formats (see FormatModules.h).
#include "EnbxReader.h"
#include "FormatModules.h"
#include "MindMapReaders.h"
#include "OfdReader.h"

void SxExtractOfd(QString& text, const QString& path, qint64 limit) {
    extractOfd(text, path, limit);
}

void SxExtractEddx(QString& text, const QString& path, qint64 limit) {
    extractEddx(text, path, limit);
}

void SxExtractXmind(QString& text, const QString& path, qint64 limit) {
    extractXmind(text, path, limit);
}

void SxExtractMmap(QString& text, const QString& path, qint64 limit) {
    extractMmap(text, path, limit);
}

void SxExtractLighten(QString& text, const QString& path, qint64 limit) {
    extractLighten(text, path, limit);
}

void SxExtractEnbx(QString& text, const QString& path, qint64 limit) {
    extractEnbx(text, path, limit);
}
