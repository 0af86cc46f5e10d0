// libFuzzer target for the single-file readers of sxformathelper (.mm, .enex, .ced,
// .smm): the first input byte picks the reader, the rest is the document, written
// to a private file and read. The readers must throw nothing and never crash.
#include <unistd.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CedReader.h"
#include "EnexReader.h"
#include "MmReader.h"
#include "SmmReader.h"

namespace {

using Reader = void (*)(QString&, const QString&, qint64);
const Reader kReaders[] = {extractMm, extractEnex, extractCed, extractSmm};

const QString& DocumentPath() {
    static const QString path = [] {
        char folder[] = "/tmp/fuzz_single_file_XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::abort();
        }
        return QString::fromUtf8(folder) + QStringLiteral("/document");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* file = std::fopen(DocumentPath().toUtf8().constData(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    QString text;
    kReaders[data[0] % (sizeof(kReaders) / sizeof(kReaders[0]))](text, DocumentPath(), 1 << 16);
    return 0;
}
