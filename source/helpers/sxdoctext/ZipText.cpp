// Text of the zip-based office formats (see ZipText.h).
#include "ZipText.h"

#include "DocxReader.h"
#include "EbookReader.h"
#include "FormatSniffer.h"
#include "IWorkReader.h"
#include "OdfReader.h"
#include "PptxReader.h"
#include "XlsbReader.h"
#include "XlsxReader.h"
#include "ZipPackage.h"

bool ZipToText(const std::string& bytes, const OfficeTextOptions& options, std::string& text) {
    const CZipPackage zip(bytes, options);
    if (!zip.IsOpen()) {
        return false;
    }
    switch (SniffZipKind(zip)) {
        case ZipKind::Docx:
            return DocxToText(zip, options, text);
        case ZipKind::Xlsx:
            return XlsxToText(zip, options, text);
        case ZipKind::Pptx:
            return PptxToText(zip, options, text);
        case ZipKind::Odf:
            return OdfToText(zip, options, text);
        case ZipKind::Epub:
            return EpubToText(zip, options, text);
        case ZipKind::IWork:
            return IWorkToText(zip, options, text);
        case ZipKind::Xlsb:
            return XlsbToText(zip, options, text);
        case ZipKind::IWorkArchive:  // Snappy-framed protocol buffers are not read
        case ZipKind::Unknown:
            break;
    }
    return false;
}
