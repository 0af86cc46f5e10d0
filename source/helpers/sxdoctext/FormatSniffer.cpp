// Format detection of the office-text layer (see FormatSniffer.h).
#include "FormatSniffer.h"

#include <algorithm>
#include <cstring>

#include "OpcRelations.h"

namespace {

// Documents are matched against signatures, from the most exact to the loosest, and the first
// match decides. SniffFormat tries the binary magics at byte 0, then skips a byte-order mark and
// white space and tests for RTF, known XML roots, a header block and HTML markup. A zip is told
// apart further by SniffZipKind, which looks at member names and the mimetype member.
// FormatFromSuffix works on the suffix alone and shares no state with the others. The order of the
// tests matters, since several formats would also satisfy a later one.
constexpr size_t kSniffBytes = 4096;
constexpr size_t kMaxHeaderBlock = 65536;
const char kOle2Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The offset must not exceed the text's size, as compare throws beyond it. An offset equal to the
// size just gives false for a non-empty prefix.
bool StartsWith(const std::string& text, size_t offset, const char* prefix) {
    return text.compare(offset, std::strlen(prefix), prefix) == 0;
}

// Offset past a UTF-8 byte-order mark and leading white space.
size_t TextStart(const std::string& bytes) {
    size_t offset = StartsWith(bytes, 0, "\xEF\xBB\xBF") ? 3 : 0;
    // strchr also finds the terminating zero of its list, so a zero byte would pass for white
    // space without the extra test below.
    while (offset < bytes.size() && std::strchr(" \t\r\n", bytes[offset]) != nullptr &&
           bytes[offset] != '\0') {
        ++offset;
    }
    return offset;
}

// The name of the first element of an XML text (prolog, comments and doctype
// skipped), looking at the first kSniffBytes only.
std::string RootElementName(const std::string& bytes, size_t offset) {
    const size_t end = std::min(bytes.size(), offset + kSniffBytes);
    for (size_t at = bytes.find('<', offset); at != std::string::npos && at + 1 < end;
         at = bytes.find('<', at + 1)) {
        const char next = bytes[at + 1];
        // Declarations and processing instructions are stepped over by going to the next '<'.
        if (next == '?' || next == '!') {
            continue;
        }
        size_t stop = at + 1;
        while (stop < end && std::strchr(" \t\r\n/>", bytes[stop]) == nullptr) {
            ++stop;
        }
        // For "<office:document xmlns=..." this is "office:document", with the prefix kept.
        return bytes.substr(at + 1, stop - at - 1);
    }
    return std::string();
}

bool LooksLikeHtml(const std::string& bytes, size_t offset) {
    const std::string head = AsciiLower(bytes.substr(offset, kSniffBytes));
    return head.find("<!doctype html") != std::string::npos ||
           head.find("<html") != std::string::npos || head.find("<head") != std::string::npos ||
           head.find("<body") != std::string::npos;
}

// True for a non-empty name of ASCII letters, digits and hyphens before the first colon. "Dear
// Sir: hello" fails because of the space.
bool IsHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) {
        return false;
    }
    return std::all_of(line.begin(), line.begin() + long(colon), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
}

// A block of "Name: value" lines (folded lines allowed) up to an empty line that
// names at least one header a mail or web archive always has.
bool LooksLikeMime(const std::string& bytes, size_t offset) {
    static const char* const kKnown[] = {"mime-version", "content-type", "from",
                                         "subject",      "received",     "return-path",
                                         "message-id",   "to",           "date"};
    bool known = false;
    const size_t end = std::min(bytes.size(), offset + kMaxHeaderBlock);
    for (size_t at = offset; at < end;) {
        size_t stop = bytes.find('\n', at);
        stop = stop == std::string::npos ? end : std::min(stop, end);
        std::string line = bytes.substr(at, stop - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The empty line ends the headers. "To: a" followed by an empty line is accepted, while
        // "Note: a" followed by one is not, as its name is not in the list.
        if (line.empty()) {
            return known;
        }
        // A line starting with a space or tab continues the header before it and needs no name of
        // its own.
        if (line[0] != ' ' && line[0] != '\t') {
            if (!IsHeaderLine(line)) {
                return false;
            }
            const std::string name = AsciiLower(line.substr(0, line.find(':')));
            known = known || std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) {
                                 return name == k;
                             }) != std::end(kKnown);
        }
        at = stop + 1;
    }
    // The data or the scanned block ended without an empty line, so the names seen so far decide.
    return known;
}

// Drops a namespace prefix: "office:document" gives "document", and a name without a colon comes
// back whole.
std::string LocalPart(const std::string& name) {
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

}  // namespace

OfficeFormat SniffFormat(const std::string& bytes) {
    if (StartsWith(bytes, 0, "PK\x03\x04") || StartsWith(bytes, 0, "PK\x05\x06")) {
        return OfficeFormat::Zip;
    }
    if (bytes.compare(0, 8, kOle2Magic, 8) == 0) {
        return OfficeFormat::Ole2;
    }
    const size_t start = TextStart(bytes);
    if (StartsWith(bytes, start, "{\\rtf")) {
        return OfficeFormat::Rtf;
    }
    if (StartsWith(bytes, start, "<")) {
        const std::string root = RootElementName(bytes, start);
        if (LocalPart(root) == "document" && root.find("office") != std::string::npos) {
            return OfficeFormat::FlatOdf;
        }
        if (LocalPart(root) == "FictionBook") {
            return OfficeFormat::Fb2;
        }
    }
    // Must come before the HTML test, since a mail or web archive often has HTML markup within the
    // bytes that test searches.
    if (LooksLikeMime(bytes, start)) {
        return OfficeFormat::Mime;
    }
    return LooksLikeHtml(bytes, start) ? OfficeFormat::Html : OfficeFormat::Unknown;
}

ZipKind SniffZipKind(const CZipPackage& zip) {
    if (zip.Has("[Content_Types].xml")) {
        // Tested first because the main part of such a workbook also lies under "xl/" and would be
        // taken for Xlsx below.
        if (zip.Has("xl/workbook.bin")) {
            return ZipKind::Xlsb;
        }
        const std::string main = AsciiLower(MainPartName(zip, std::string()));
        // Either sign is enough: the main part's folder, or the usual part name when the main part
        // does not lead there.
        if (main.compare(0, 5, "word/") == 0 || zip.Has("word/document.xml")) {
            return ZipKind::Docx;
        }
        if (main.compare(0, 3, "xl/") == 0 || zip.Has("xl/workbook.xml")) {
            return ZipKind::Xlsx;
        }
        if (main.compare(0, 4, "ppt/") == 0 || zip.Has("ppt/presentation.xml")) {
            return ZipKind::Pptx;
        }
    }
    std::string mimetype;
    zip.Read("mimetype", mimetype);
    // Comparing a prefix lets a trailing line end in the member pass. The container file counts
    // only when no mimetype was obtained, so a package stating another type is not taken for a
    // book.
    if (mimetype.compare(0, 20, "application/epub+zip") == 0 ||
        (mimetype.empty() && zip.Has("META-INF/container.xml"))) {
        return ZipKind::Epub;
    }
    // The prefix ends in a dot, so it covers text, spreadsheet and the other document types alike.
    if (mimetype.compare(0, 35, "application/vnd.oasis.opendocument.") == 0 ||
        zip.Has("content.xml")) {
        return ZipKind::Odf;
    }
    if (zip.Has("index.xml") || zip.Has("index.apxl")) {
        return ZipKind::IWork;
    }
    return zip.Has("Index/Document.iwa") ? ZipKind::IWorkArchive : ZipKind::Unknown;
}

OfficeFormat FormatFromSuffix(const std::string& suffix) {
    // Prefixes cover the longer spellings: "htm" also matches html, "xht" xhtml, and "mht" below
    // mhtml.
    if (suffix.compare(0, 3, "htm") == 0 || suffix.compare(0, 3, "xht") == 0 ||
        suffix.compare(0, 4, "shtm") == 0) {
        return OfficeFormat::Html;
    }
    if (suffix.compare(0, 3, "mht") == 0 || suffix == "eml") {
        return OfficeFormat::Mime;
    }
    return suffix == "rtf" ? OfficeFormat::Rtf : OfficeFormat::Unknown;
}
