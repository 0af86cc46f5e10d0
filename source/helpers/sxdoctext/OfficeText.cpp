// The office-text layer's entry (see OfficeText.h).
#include "OfficeText.h"

#include "AsciiCase.h"
#include "EbookReader.h"
#include "EmlReader.h"
#include "FormatSniffer.h"
#include "HtmlReader.h"
#include "MhtReader.h"
#include "OdfReader.h"
#include "Ole2Reader.h"
#include "RtfReader.h"
#include "ZipText.h"
#include "system/RegularFile.h"

namespace {

// Mail and web archives share one detected format, so the suffix decides here. The three-letter
// prefix test takes "mht" and "mhtml"; any other suffix, an empty one included, goes to the mail
// reader.
bool MimeToText(const std::string& bytes, const std::string& suffix,
                const OfficeTextOptions& options, std::string& text) {
    if (suffix.compare(0, 3, "mht") == 0) {
        return MhtToText(bytes, options, text);
    }
    return EmlToText(bytes, options, text);
}

// The chosen reader's result is final: when it fails, no other reader is tried. The switch has no
// default label, so compilers that check enum switches can point out a format added without a
// case.
bool ReadByFormat(OfficeFormat format, const std::string& bytes, const std::string& suffix,
                  const OfficeTextOptions& options, std::string& text) {
    switch (format) {
        case OfficeFormat::Zip:
            return ZipToText(bytes, options, text);
        case OfficeFormat::FlatOdf:
            return FlatOdfToText(bytes, options, text);
        case OfficeFormat::Fb2:
            return Fb2ToText(bytes, options, text);
        case OfficeFormat::Mime:
            return MimeToText(bytes, suffix, options, text);
        case OfficeFormat::Ole2:
            return Ole2ToText(bytes, options, text);
        case OfficeFormat::Rtf:
            return RtfToText(bytes, options, text);
        case OfficeFormat::Html:
            return HtmlToText(bytes, options, text);
        case OfficeFormat::Unknown:
            break;
    }
    return false;
}

}  // namespace

std::string SuffixOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: in "/a.b/readme" the dot is at 2 and the
    // name starts at 5, so the suffix is empty. "/tmp/Report.DOCX" gives "docx", and ".profile"
    // gives "profile".
    if (dot == std::string::npos || dot < start) {
        return std::string();
    }
    return AsciiLower(path.substr(dot + 1));
}

bool OfficeTextFromFile(const std::string& path, const OfficeTextOptions& options,
                        std::string& utf8Text) {
    utf8Text.clear();
    std::string bytes;
    // Larger than the unpack budget, or no readable regular file: no text.
    if (!ReadRegularFile(path.c_str(), bytes, options.maxTotalBytes)) {
        return false;
    }
    return OfficeTextFromBytes(bytes, SuffixOfPath(path), options, utf8Text);
}

bool OfficeTextFromBytes(const std::string& bytes, const std::string& suffix,
                         const OfficeTextOptions& options, std::string& utf8Text) {
    // Readers may append to their output, so text left by the caller must go first.
    utf8Text.clear();
    OfficeFormat format = SniffFormat(bytes);
    // A recognised content wins over the name: bytes sniffed as RTF go to the RTF reader even with
    // the suffix "doc".
    if (format == OfficeFormat::Unknown) {
        format = FormatFromSuffix(suffix);
    }
    return ReadByFormat(format, bytes, suffix, options, utf8Text);
}
