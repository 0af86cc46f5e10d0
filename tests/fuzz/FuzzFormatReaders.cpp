// libFuzzer target for the zip-based readers of sxformathelper (OFD, diagrams,
// xmind, mmap, lighten, enbx) and their page and JSON parsers. The first input
// byte picks the route: the rest is either a whole document, written to a private
// file and read by one of the readers (damaged archives must end in CArchiveError,
// nothing else), or one part's bytes given straight to a page parser, to the XML
// queries of the mind-map and slide readers, or to the JSON walk.
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "EnbxReader.h"
#include "FormatText.h"
#include "JsonValues.h"
#include "MindMapReaders.h"
#include "OfdReader.h"
#include "archive/ArchiveError.h"

namespace {

using Reader = void (*)(QString&, const QString&, qint64);
const Reader kReaders[] = {extractOfd,  extractEddx,    extractXmind,
                           extractMmap, extractLighten, extractEnbx};
constexpr int kReaderCount = int(sizeof(kReaders) / sizeof(kReaders[0]));

// One private file per fuzzing process, rewritten for every input.
const QString& DocumentPath() {
    static const QString path = [] {
        char folder[] = "/tmp/fuzz_format_XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::abort();
        }
        return QString::fromUtf8(folder) + QStringLiteral("/document");
    }();
    return path;
}

void ReadDocument(Reader reader, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(DocumentPath().toUtf8().constData(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    QString text;
    try {
        reader(text, DocumentPath(), 1 << 16);
    } catch (const CArchiveError&) {
        // A damaged archive ends the run with status 1: the expected outcome.
    }
}

void ParsePart(int route, const QByteArray& part) {
    QString text;
    pugi::xml_document document;
    switch (route) {
        case 0:
            parseOfdPage(text, part);
            break;
        case 1:
            parseEddxPage(text, part);
            break;
        case 2:
            LoadXml(document, part, true);
            AppendQueryTexts(text, document, "//title");
            AppendQueryTexts(text, document, "/Document/Name");
            AppendQueryTexts(text, document, "//*/RichText/Text");
            break;
        default: {
            const QJsonDocument json = QJsonDocument::fromJson(part);
            collectJsonValues(text, json.object(), WantedJsonKeys());
            collectJsonArrayValues(text, json.array(), WantedJsonKeys());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int route = data[0] % (kReaderCount + 4);
    if (route < kReaderCount) {
        ReadDocument(kReaders[route], data + 1, size - 1);
    } else {
        ParsePart(route - kReaderCount,
                  QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)));
    }
    return 0;
}
