// iWork '09 text (see IWorkReader.h).
#include "IWorkReader.h"

#include "MarkupWalker.h"
#include "XmlText.h"

// index.apxl is tried only when index.xml cannot be read, not when it fails to parse. utf8Text is
// replaced on success and untouched on failure.
bool IWorkToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    std::string bytes;
    pugi::xml_document document;
    if (!(zip.Read("index.xml", bytes) || zip.Read("index.apxl", bytes)) ||
        !ParseXml(bytes, document)) {
        return false;
    }
    CTextBuilder out(options);
    CMarkupWalker(options, out).Walk(document.document_element());
    utf8Text = out.Take();
    return true;
}
