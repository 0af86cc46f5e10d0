// Text of an open zip package (see ZipPackageText.h).
#include "ZipPackageText.h"

#include "DocxReader.h"
#include "EbookReader.h"
#include "FormatSniffer.h"
#include "IWorkReader.h"
#include "OdfReader.h"
#include "PptxReader.h"
#include "XlsbReader.h"
#include "XlsxReader.h"
#include "ZipPackage.h"

// Sniffs the package's kind once, then hands the same zip, options and text to the one matching
// reader and returns that reader's result unchanged. Kinds without a reader leave the switch and
// end in false, with text not touched here.
bool ZipPackageToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& text) {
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
        // Listing these kinds instead of writing a default lets the compiler warn when a new
        // ZipKind is not handled.
        case ZipKind::IWorkArchive:  // Snappy-framed protocol buffers are not read
        case ZipKind::Unknown:
            break;
    }
    return false;
}
