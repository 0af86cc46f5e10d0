// The mail (eml) and web-archive (mht) readers: header decoding, transfer
// encodings, charsets, the choice among alternatives, nested messages, the page
// of an archive, the committed samples, and malformed or hostile MIME.
#include <gtest/gtest.h>

#include <string>

#include "EmlReader.h"
#include "MhtReader.h"
#include "ReaderTestSupport.h"

namespace {

using readertest::ReadFixture;

// Runs EmlToText over bytes held in memory through the shared ReadText. The returned text is
// whatever the reader produced, even on failure, so a test that cares about the outcome has to
// pass ok. The default options apply unless a test needs its own depth or byte limit.
std::string Eml(const std::string& bytes, bool* ok = nullptr,
                const OfficeTextOptions& options = OfficeTextOptions()) {
    return readertest::ReadText(EmlToText, bytes, ok, options);
}

// Same wrapper for MhtToText, with default options throughout because no archive test here changes
// a limit.
std::string Mht(const std::string& bytes, bool* ok = nullptr) {
    return readertest::ReadText(MhtToText, bytes, ok);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(MimeReadersTest, MailHeadersAreDecodedIntoLinesBeforeTheBody) {
    // Each row replaces the subject of one small mail. In Q encoding an underscore stands for a
    // space, so a_b becomes "a b". The gb2312 bytes D6 D0 CE C4 become two Chinese characters, an
    // unknown charset still yields its plain ASCII text, and an encoded word that never closes is
    // kept literally.
    struct Case {
        const char* subject;
        const char* expected;
    } const kCases[] = {
        {"plain words", "Subject: plain words\n"},
        {"=?UTF-8?B?5Lit5paH?=", "Subject: 中文\n"},
        {"=?gb2312?Q?=D6=D0=CE=C4?= and more", "Subject: 中文 and more\n"},
        {"=?utf-8?q?a_b?= =?utf-8?q?c?=", "Subject: a bc\n"},  // space between words dropped
        {"=?iso-8859-1?q?caf=E9?=", "Subject: café\n"},
        {"=?unknown-cs?q?x?=", "Subject: x\n"},
        {"=?broken", "Subject: =?broken\n"},
    };
    for (const auto& c : kCases) {
        // Header lines end in CRLF here while the expected line ends in a bare LF, so every row
        // also checks that line ends are normalised.
        const std::string mail =
            std::string("From: a@b.c\r\nSubject: ") + c.subject + "\r\n\r\nbody\r\n";
        const std::string text = Eml(mail);
        // A substring check is enough because the result also holds the From line and the body.
        // The closing "\n" in each expected value still proves that nothing trails the decoded
        // subject.
        EXPECT_TRUE(Contains(text, c.expected)) << c.subject << " -> " << text;
    }
    // This mail uses bare LF line ends. The indented continuation is joined to the subject with
    // one space although two were written, X-Other is left out, and one blank line separates the
    // kept headers from the body. The exact comparison covers all of that at once.
    const std::string folded =
        Eml("From: a@b.c\nTo: x@y.z\nSubject: first\n  second\nX-Other: no\n\nbody\n");
    EXPECT_EQ(folded, "From: a@b.c\nTo: x@y.z\nSubject: first second\n\nbody\n");
}

TEST(MimeReadersTest, TransferEncodingsAndCharsetsOfTextParts) {
    // The payload is split over two base64 lines, and the second one, "IHRleHQ=", decodes to "
    // text". The line break inside the payload must therefore vanish, while the final "\n" of the
    // result is added by the reader, since the decoded bytes hold none.
    const std::string base64 =
        "From: a@b.c\nContent-Type: text/plain; charset=\"utf-8\"\n"
        "Content-Transfer-Encoding: base64\n\n5Lit5paH\nIHRleHQ=\n";
    EXPECT_EQ(Eml(base64), "From: a@b.c\n\n中文 text\n");
    // The "=" before the CRLF is a soft break, so "soft" and "break" join into one word, and "=3D"
    // yields a literal equals sign. Transfer decoding has to come before charset conversion: only
    // the decoded bytes D6 D0 CE C4 mean anything in GBK.
    const std::string quoted =
        "From: a@b.c\nContent-Type: text/plain; charset=gbk\n"
        "Content-Transfer-Encoding: quoted-printable\n\n=D6=D0=CE=C4 soft=\r\nbreak a=3Db\r\n";
    EXPECT_EQ(Eml(quoted), "From: a@b.c\n\n中文 softbreak a=b\n");
    // With no Content-Type at all the part counts as plain text. The lone byte E9 is not valid
    // UTF-8, so the expected é shows that a single-byte Western charset is used as the fallback.
    const std::string unlabelled = "From: a@b.c\n\ncaf\xE9\r\nline two\r\n";
    EXPECT_EQ(Eml(unlabelled), "From: a@b.c\n\ncafé\nline two\n");
}

TEST(MimeReadersTest, MultipartsChoosePlainAlternativesAndSkipAttachments) {
    // The outer multipart holds, in order, a nested pair of alternatives, an HTML table, a text
    // attachment, a binary part, a forwarded mail and a part without headers. The preamble and the
    // epilogue lie outside the parts and must not appear in the result.
    const std::string mail =
        "From: a@b.c\nContent-Type: multipart/mixed; boundary=outer\n\npreamble\n"
        "--outer\nContent-Type: multipart/alternative; boundary=\"inner\"\n\n"
        "--inner\nContent-Type: text/plain\n\nplain version\n"
        "--inner\nContent-Type: text/html\n\n<p>html version</p>\n--inner--\n"
        "--outer\nContent-Type: text/html\n\n<table><tr><td>a</td><td>b</td></tr></table>\n"
        "--outer\nContent-Type: text/plain\nContent-Disposition: attachment; filename=x.txt\n\n"
        "attached words\n"
        "--outer\nContent-Type: application/octet-stream\n\nbinary\n"
        "--outer\nContent-Type: message/rfc822\n\nFrom: inner@b.c\nSubject: forwarded\n\ninner "
        "body\n"
        "--outer\n\nno headers at all\n"
        "--outer--\nepilogue\n";
    const std::string text = Eml(mail);
    // Of the alternatives just the plain one is taken, and the table gives "a\tb". The attachment
    // is dropped although its type is text/plain. The forwarded mail brings its own header lines
    // and blank line, and the part without headers is read as plain text. An exact comparison also
    // catches leaked boundaries.
    EXPECT_EQ(text,
              "From: a@b.c\n\nplain version\na\tb\nFrom: inner@b.c\nSubject: forwarded\n\n"
              "inner body\nno headers at all\n");

    // The plain alternative holds a single space. Choosing by type alone would return an almost
    // empty body, so whitespace has to count as empty before the HTML version is used.
    const std::string htmlOnly =
        "From: a@b.c\nContent-Type: multipart/alternative; boundary=b\n\n"
        "--b\nContent-Type: text/plain\n\n \n--b\nContent-Type: text/html\n\n<p>rich</p>\n--b--\n";
    EXPECT_EQ(Eml(htmlOnly), "From: a@b.c\n\nrich\n") << "an empty plain version is passed over";
}

TEST(MimeReadersTest, NotMailIsRefusedAndHostileMimeStaysBounded) {
    bool ok = true;
    // No line here has the form of a header, which is what separates this input from the damaged
    // mails further down: those start with a From line and are accepted.
    Eml("just some text\nwith lines\n", &ok);
    EXPECT_FALSE(ok);
    Eml("", &ok);
    EXPECT_FALSE(ok);

    // Nested far deeper than the limit: read to the limit, no crash.
    OfficeTextOptions options;
    // The loop opens 5000 multiparts, each inside the one before and none of them closed, against
    // a limit of 16. The "bottom" text lies far below the limit, so only the successful outcome is
    // checked and not the text.
    options.maxDepth = 16;
    std::string deep = "From: a@b.c\n";
    for (int i = 0; i < 5000; ++i) {
        deep += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" +
                std::to_string(i) + "\n";
    }
    deep += "Content-Type: text/plain\n\nbottom\n";
    Eml(deep, &ok, options);
    EXPECT_TRUE(ok);

    // A long header of stray encoded-word starts: read in linear time.
    std::string stray = "From: a\nSubject: ";
    // Each start is 5 bytes, so the subject is about 500,000 bytes long. Scanning to the end of
    // the line from every start would take some 25 billion steps. No time is measured, so a
    // quadratic reader would show up as a test that hardly finishes.
    for (int i = 0; i < 100000; ++i) {
        stray += "=?a?b";
    }
    stray += "?=\n\nbody\n";
    EXPECT_NE(Eml(stray, &ok).find("body"), std::string::npos);

    // Every input opens with a From header, so it counts as mail. The damage is in the boundary,
    // the parameters, the base64 or quoted-printable payload, an empty nested message or an
    // encoded word. None of these may turn the outcome into a failure, and the text they give is
    // left open.
    const char* const kDamaged[] = {
        "From: a\nContent-Type: multipart/mixed\n\nno boundary\n",
        "From: a\nContent-Type: multipart/mixed; boundary=\"\n\n--\n",
        "From: a\nContent-Type: ;;;=;\"\n\nx",
        "From: a\nContent-Transfer-Encoding: base64\n\n====!!!!",
        "From: a\nContent-Transfer-Encoding: quoted-printable\n\n=\n=4\n=zz=",
        "From: a\nContent-Type: message/rfc822\n\n",
        "From: a\nSubject: =?utf-8?b?====?= =?x?q?=?= =?",
    };
    for (const char* damaged : kDamaged) {
        Eml(damaged, &ok);
        EXPECT_TRUE(ok) << damaged;
    }
}

TEST(MimeReadersTest, TextPartsStayWithinTheByteLimitWithTheirLineEnds) {
    // Each part's closing line end counts against the limit too.
    OfficeTextOptions options;
    // The limit covers the whole result, headers included. "From: a\n" and the blank line take 9
    // of the 40 bytes, which leaves at most 31 for two bodies of 100 characters and their line
    // ends.
    options.maxTextBytes = 40;
    const std::string body(100, 'x');
    const std::string mail =
        "From: a\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
        "Content-Type: text/plain\n\n" +
        body + "\n--b\nContent-Type: text/plain\n\n" + body + "\n--b--\n";
    bool ok = false;
    const std::string text = Eml(mail, &ok, options);
    EXPECT_TRUE(ok);
    EXPECT_LE(text.size(), options.maxTextBytes);
    // Without this check an empty result would satisfy the size limit too.
    EXPECT_TRUE(Contains(text, "xxxx"));
}

TEST(MimeReadersTest, ArchivePageIsTheStartPartOrTheFirstHtml) {
    // The start parameter names the second part, so picking the first HTML part would return
    // "first page". The chosen part is also base64 in GBK: "1tDOxA==" decodes to D6 D0 CE C4.
    const std::string archive =
        "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=b; start=\"<page2>\"\n\n"
        "--b\nContent-Type: text/html\nContent-ID: <page1>\n\n<p>first page</p>\n"
        "--b\nContent-Type: text/html; charset=gbk\nContent-ID: <page2>\n"
        "Content-Transfer-Encoding: base64\n\n1tDOxA==\n--b--\n";
    // There is no trailing "\n" because this page has no paragraph element, unlike the "page\n"
    // case below. An archive also gives no header lines, as the exact comparison shows.
    EXPECT_EQ(Mht(archive), "中文");
    // Without a start parameter the image in first place must be passed over, so the choice goes
    // by type and not by position alone.
    const std::string noStart =
        "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=b\n\n"
        "--b\nContent-Type: image/png\n\nPNG\n--b\nContent-Type: text/html\n\n<p>page</p>\n--b--\n";
    EXPECT_EQ(Mht(noStart), "page\n");
    // With no HTML part at all, a plain text part serves as the page.
    const std::string plainOnly =
        "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=b\n\n"
        "--b\nContent-Type: text/plain\n\nnotes\n--b--\n";
    EXPECT_EQ(Mht(plainOnly), "notes\n");

    bool ok = false;
    EXPECT_EQ(Mht("<html><body><p>saved page</p></body></html>", &ok), "saved page\n");
    EXPECT_TRUE(ok) << "a page saved without MIME is HTML";
    Mht("MIME-Version: 1.0\nContent-Type: multipart/related; boundary=b\n\n--b\n"
        "Content-Type: image/png\n\nPNG\n--b--\n",
        &ok);
    EXPECT_FALSE(ok) << "an archive without text";
}

TEST(MimeReadersTest, FixturesGiveTheirTextAndNothingHidden) {
    for (const char* name : {"sample.eml", "sample.mht"}) {
        const std::string bytes = ReadFixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        std::string text;
        const bool eml = std::string(name) == "sample.eml";
        // The readers are called directly here, so that ASSERT_TRUE ends the test at a failed read
        // instead of reporting every missing phrase after it.
        ASSERT_TRUE(eml ? EmlToText(bytes, OfficeTextOptions(), text)
                        : MhtToText(bytes, OfficeTextOptions(), text));
        const std::string word = eml ? "serlixemlword" : "serlixmhtword";
        // Each element is a std::string because a braced list in a range-based for needs one
        // element type; a bare literal among them would not compile.
        for (const std::string& part :
             {"Serlix heading " + word + "\n", std::string("quarterly lighthouse report"),
              std::string("中文搜索测试文档"), std::string("alpha\tbeta\ngamma\tdelta\n"),
              std::string(" Item listone\n Item listtwo\n")}) {
            EXPECT_TRUE(Contains(text, part)) << name << ": " << part << " in " << text;
        }
        // These two words must stay out of the result: text from the attachment, and link targets,
        // of which only the visible words may appear.
        EXPECT_FALSE(Contains(text, "hiddenattachmentword")) << name;
        EXPECT_FALSE(Contains(text, "https:")) << name;
        if (eml) {
            EXPECT_TRUE(Contains(text, "Subject: Serlix mail 中文搜索测试文档 serlixemlword\n"))
                << text;
            EXPECT_TRUE(Contains(text, "From: Serlix Sender <sender@example.org>\n")) << text;
        }
    }
}

}  // namespace
