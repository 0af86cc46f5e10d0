// Which arguments sxformathelper takes as they are, without the framework's
// decoder: only those whose decoding from the locale's encoding cannot change them.
// Each case that is called plain must also decode to itself through Qt under a
// UTF-8 locale.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "PlainArgument.h"

namespace {

TEST(PlainArgumentTest, OnlyArgumentsThatDecodeUnchangedArePlain) {
    struct Case {
        const char* argument;
        bool plainUnderUtf8;
        bool plainUnderAscii;
    };
    const Case kCases[] = {
        {"", true, true},
        {"/home/a/report 2024.pdf", true, true},
        {"/home/a/\xC3\xA9t\xC3\xA9.pdf", true, false},    // été
        {"/d/\xE4\xB8\xAD\xE6\x96\x87.pdf", true, false},  // two ideographs
        {"/d/\xF0\x9F\x98\x80.pdf", true, false},          // outside the BMP
        {"/d/\xE9t\xE9.pdf", false, false},                // Latin-1 bytes
        {"/d/\xC0\xAF.pdf", false, false},                 // overlong "/"
        {"/d/\xE0\x80\xAF.pdf", false, false},             // overlong, three bytes
        {"/d/\xED\xA0\x80.pdf", false, false},             // a surrogate
        {"/d/\xF4\x90\x80\x80.pdf", false, false},         // past U+10FFFF
        {"/d/\xEF\xBB\xBF.pdf", false, false},             // a byte-order mark
        {"/d/\xEF\xBF\xBE.pdf", false, false},             // noncharacter U+FFFE
        {"/d/\xEF\xB7\x90.pdf", false, false},             // noncharacter U+FDD0
        {"/d/\xC3", false, false},                         // cut short
        {"/d/\xE4\xB8", false, false},                     // cut short
        {"/d/\x80.pdf", false, false},                     // a lone continuation byte
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsPlainArgument(c.argument, LocaleEncoding::Utf8), c.plainUnderUtf8)
            << c.argument;
        EXPECT_EQ(IsPlainArgument(c.argument, LocaleEncoding::AsciiBased), c.plainUnderAscii)
            << c.argument;
        EXPECT_FALSE(IsPlainArgument(c.argument, LocaleEncoding::Other)) << c.argument;
        if (c.plainUnderUtf8) {
            EXPECT_EQ(QString::fromUtf8(c.argument).toUtf8().toStdString(), std::string(c.argument))
                << c.argument;
        }
    }
}

TEST(PlainArgumentTest, TheCodesetNamesTheEncoding) {
    EXPECT_EQ(EncodingOfCodeset("UTF-8"), LocaleEncoding::Utf8);
    EXPECT_EQ(EncodingOfCodeset("ANSI_X3.4-1968"), LocaleEncoding::AsciiBased);
    EXPECT_EQ(EncodingOfCodeset("ISO-8859-15"), LocaleEncoding::AsciiBased);
    EXPECT_EQ(EncodingOfCodeset("BIG5"), LocaleEncoding::Other);
    EXPECT_EQ(EncodingOfCodeset("SHIFT_JIS"), LocaleEncoding::Other);
    EXPECT_EQ(EncodingOfCodeset(nullptr), LocaleEncoding::Other);
}

}  // namespace
