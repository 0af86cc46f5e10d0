// libPdfCoreQt.so: the one piece of libPdfCore that needs the framework, filling
// the QByteArray a caller of GetPdfPageImage hands in. It lives beside
// libPdfCore.so and is loaded by it on the first page image only, so a program
// that reads PDF text (sxformathelper) never loads QtCore; a caller that passes a
// QByteArray has QtCore loaded already. C linkage, any thread.
#pragma once

#include <cstddef>

class QByteArray;

inline constexpr char kPdfCoreQtModule[] = "libPdfCoreQt.so";

extern "C" {
// Makes target hold the size bytes at data (empty for size 0); a failure to
// allocate leaves it empty.
using SxPdfCoreAssign = void(QByteArray* target, const char* data, size_t size);
__attribute__((visibility("default"))) SxPdfCoreAssign SxPdfCoreAssignBytes;
}
