// libPdfCoreQt.so (see PdfCoreQt.h).
#include "PdfCoreQt.h"

#include <QByteArray>
#include <new>

// Replaces the target's contents with the given bytes and stops std::bad_alloc from crossing the C
// interface.
void SxPdfCoreAssignBytes(QByteArray* target, const char* data, size_t size) {
    try {
        target->clear();
        if (size > 0) {
            target->append(data, int(size));
        }
    } catch (const std::bad_alloc&) {
        target->clear();
    }
}
