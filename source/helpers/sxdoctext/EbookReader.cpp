// E-book text (see EbookReader.h).
#include "EbookReader.h"

#include <cctype>
#include <map>

#include "MarkupWalker.h"
#include "OpcRelations.h"
#include "XmlText.h"

namespace {

// Reads two e-book forms through the same markup walker and text builder. For EPUB, the container
// file leads to the package document, its manifest becomes a map from id to path, and the spine
// then decides which documents are read and in what order. FictionBook is a single XML tree, so
// its title and bodies are walked directly. ReadXml treats an empty name, an unreadable member and
// malformed XML alike, as false.
bool ReadXml(const CZipPackage& zip, const std::string& member, pugi::xml_document& document) {
    std::string bytes;
    return !member.empty() && zip.Read(member, bytes) && ParseXml(bytes, document);
}

std::string PackageDocumentName(const CZipPackage& zip) {
    pugi::xml_document container;
    if (!ReadXml(zip, "META-INF/container.xml", container)) {
        return std::string();
    }
    const pugi::xml_node rootfile =
        ChildNamed(ChildNamed(container.document_element(), "rootfiles"), "rootfile");
    // full-path counts from the root of the package, hence the empty base.
    return ResolvePartName(std::string(), AttributeNamed(rootfile, "full-path"));
}

// Manifest hrefs are URL-encoded relative references: drop a fragment and
// decode %XX escapes.
std::string HrefToPath(std::string href) {
    // Without a "#", find gives npos and the whole href is kept. Cutting before decoding lets an
    // escaped %23 survive as part of the name.
    href = href.substr(0, href.find('#'));
    std::string path;
    for (size_t i = 0; i < href.size(); ++i) {
        // Both digits must exist and be hexadecimal, so stoi cannot throw: "a%20b" becomes "a b",
        // while "100%" stays as it is.
        if (href[i] == '%' && i + 2 < href.size() &&
            std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
            path.push_back(char(std::stoi(href.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(href[i]);
        }
    }
    return path;
}

}  // namespace

bool EpubToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    const std::string packageName = PackageDocumentName(zip);
    pugi::xml_document package;
    if (!ReadXml(zip, packageName, package)) {
        return false;
    }
    std::map<std::string, std::string> hrefById;
    for (pugi::xml_node item : ChildNamed(package.document_element(), "manifest").children()) {
        // When an id occurs twice, the later item replaces the earlier one.
        hrefById[AttributeNamed(item, "id")] = HrefToPath(AttributeNamed(item, "href"));
    }
    CTextBuilder out(options);
    CMarkupWalker walker(options, out);
    for (pugi::xml_node itemref : ChildNamed(package.document_element(), "spine").children()) {
        const auto found = hrefById.find(AttributeNamed(itemref, "idref"));
        pugi::xml_document content;
        // A spine entry that cannot be resolved or read is skipped without failing the book.
        // IsFull is asked before ReadXml, so once the builder is full no further documents are
        // unpacked.
        if (found == hrefById.end() || out.IsFull() ||
            !ReadXml(zip, ResolvePartName(packageName, found->second), content)) {
            continue;
        }
        walker.Walk(content.document_element());
        out.EndLineIfOpen();
        out.EndParagraph();
    }
    utf8Text = out.Take();
    return true;
}

bool Fb2ToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    pugi::xml_document document;
    if (!ParseXml(bytes, document) || LocalName(document.document_element()) != "FictionBook") {
        return false;
    }
    const pugi::xml_node root = document.document_element();
    CTextBuilder out(options);
    CMarkupWalker walker(options, out);
    walker.Walk(
        ChildNamed(ChildNamed(ChildNamed(root, "description"), "title-info"), "book-title"));
    // Ends the title's line so that the first body does not continue it.
    out.EndLineIfOpen();
    for (pugi::xml_node body : root.children()) {
        // Every body is walked, not just the first, since FictionBook files may keep their notes
        // in a further one.
        if (LocalName(body) == "body") {
            walker.Walk(body);
            out.EndLineIfOpen();
        }
    }
    utf8Text = out.Take();
    return true;
}
