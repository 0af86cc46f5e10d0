// Reader choice of sxformathelper (see FormatDispatch.h).
#include "FormatDispatch.h"

#include <QLatin1String>

#include "CedReader.h"
#include "DefaultReader.h"
#include "EnbxReader.h"
#include "EnexReader.h"
#include "FormatText.h"
#include "MindMapReaders.h"
#include "MmReader.h"
#include "OfdReader.h"
#include "PdfText.h"
#include "SmmReader.h"

namespace {

struct Ending {
    const char* suffix;
    FormatReader reader;
};

// In this order; the first ending that matches wins.
const Ending kEndings[] = {
    {".ofd", extractOfd},   {".xmind", extractXmind},     {".mm", extractMm},
    {".mmap", extractMmap}, {".lighten", extractLighten}, {".eddx", extractEddx},
    {".emmx", extractEddx}, {".enex", extractEnex},       {".ced", extractCed},
    {".enbx", extractEnbx}, {".smm", extractSmm},
};

}  // namespace

FormatChoice ChooseFormat(const QString& path) {
    FormatChoice choice;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        choice.pdf = true;
        return choice;
    }
    // Set before the search, so a path that matches no ending keeps the scan, and reader stays
    // null only in the PDF branch.
    choice.reader = extractDefault;
    for (const Ending& ending : kEndings) {
        // The dot belongs to the suffix, so "plan.mmap" is not taken by ".mm": its last three
        // characters are "map".
        if (path.endsWith(QLatin1String(ending.suffix), Qt::CaseInsensitive)) {
            choice.reader = ending.reader;
            break;
        }
    }
    return choice;
}

QByteArray ExtractAnswer(const QString& path) {
    const FormatChoice choice = ChooseFormat(path);
    if (choice.pdf) {
        return extractPdfText(path);
    }
    QString text;
    // The limit is only handed on. The text is not cut here, so a reader that ignores the limit
    // can return more than kTextLimit.
    choice.reader(text, path, kTextLimit);
    return text.toUtf8();
}
