// The extension predicates: tables, prefix and ending rules, and normalisation.
#include "FileTypeExt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the extension predicates over one table, each with extensions it must accept and others it
// must reject. The predicates are stored as callable values next to their names, so two loops
// cover them all and a failure names both the predicate and the extension.
TEST(FileTypeExt, PredicatesAcceptAndReject) {
    using Predicate = std::function<bool(const QString&)>;
    struct Case {
        const char* predicate;
        Predicate test;
        std::vector<const char*> accepted;
        std::vector<const char*> rejected;
    };
    // One leading dot is ignored but two are not: ".doc" passes and "..doc" fails. Most rows
    // accept capitals, yet the HTML and MHT predicates reject "HTM" and "MHT", so their callers
    // must lower the case first. Some match by ending, as "myxmind" and "xjpeg" show, while
    // "xmindz" and "jpgx" fail.
    const Case cases[] = {
        {"IsWordExt",
         IsWordExt,
         {"DOCX", ".doc", "docz", "rtf", "wpt", "dotx"},
         {"docxx", "..doc", "", "xls"}},
        {"IsSheetExt", IsSheetExt, {"xlsq", "XLTX", "et", ".ods"}, {"xlsxx", "ett", ""}},
        {"IsSlideExt", IsSlideExt, {"odg", "pptq", "potx", ".PPS"}, {"pptxx", ""}},
        {"IsPdfExt", IsPdfExt, {"pdf", ".PDF"}, {"pdfx", ""}},
        {"IsEbookExt", IsEbookExt, {"azw3", "kepub", "djvu", "EPUB", "mobi"}, {"ep", ""}},
        {"IsMindMapExt", IsMindMapExt, {"mm", "xmind", "myxmind", "emmx"}, {"xmindz", ""}},
        {"IsCodeExt",
         IsCodeExt,
         {"PY", ".py", "cmake.in", "json", "h++", "rst.txt"},
         {"cmakein", "", "docx"}},
        {"IsTextExt",
         IsTextExt,
         {"json", "readme.txt", "TXT", "log", "tex", "makefile", "cpp"},
         {"docx", "", "png"}},
        {"IsImageSuffix",
         IsImageSuffix,
         {"JPG", ".png", "xjpeg", "tif", "webp"},
         {"jpgx", "gif", ""}},
        {"IsHtmlExt", IsHtmlExt, {"html", ".xhtml", "shtml", "htm"}, {"HTM", "h", "", "xml"}},
        {"IsMhtExt", IsMhtExt, {"mht", ".mhtml"}, {"MHT", "m", ""}},
    };
    for (const Case& c : cases) {
        for (const char* ext : c.accepted) {
            EXPECT_TRUE(c.test(ext)) << c.predicate << " " << ext;
        }
        for (const char* ext : c.rejected) {
            EXPECT_FALSE(c.test(ext)) << c.predicate << " " << ext;
        }
    }
}

}  // namespace
