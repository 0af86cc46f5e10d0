// XXH3-64 of a text's UTF-8 bytes; see the header.
#include "front/Hash64.h"

#include <xxhash.h>

quint64 Hash64(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    const QByteArray bytes = text.toUtf8();
    return XXH3_64bits(bytes.constData(), size_t(bytes.size()));
}
