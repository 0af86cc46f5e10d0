// Character-set conversion of the office-text layer: named charsets and their
// browser-style aliases, Windows code pages, UTF-16LE runs and UTF-8 validation.
#include <gtest/gtest.h>

#include <string>

#include "Charset.h"
#include "IcuCharset.h"

namespace {

using namespace officetext;

// The output starts with a bracket to show that ToUtf8 appends: if it overwrote the string,
// dropping the first character would spoil the result. A failed conversion that adds nothing comes
// back as an empty string.
std::string Convert(const std::string& bytes, const std::string& charset, bool* ok = nullptr) {
    std::string out = "[";
    const bool converted = ToUtf8(bytes.data(), bytes.size(), charset, out);
    if (ok)
        *ok = converted;
    return out.substr(1);
}

TEST(CharsetTest, NamedCharsetsAndAliasesConvertToUtf8) {
    // The UTF-8 sample is split after \xFF because a hex escape takes in every hex digit that
    // follows, and b is one.
    struct Case {
        std::string charset;
        std::string bytes;
        const char* expected;
    } const kCases[] = {
        {"GBK", "\xD6\xD0\xCE\xC4", "中文"},
        {"gb2312", "\x81\x40", "丂"},  // only in GBK: the label is read as GBK
        {"windows-1252", "\x80\x93x\x94", "€“x”"},
        {"iso-8859-1", "\x80", "€"},  // read as windows-1252, as browsers do
        {"Big5", "\xA4\xA4", "中"},
        {"shift_jis", "\x93\xFA", "日"},
        {"UTF-8",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},  // a bad byte becomes U+FFFD
        {CodePageCharset(936), "\xD6\xD0", "中"},
        {CodePageCharset(65001), "\xE4\xB8\xAD", "中"},
    };
    for (const auto& c : kCases) {
        // Starts as false so that a true value can only come from this call; the unknown charset
        // below starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(Convert(c.bytes, c.charset, &ok), c.expected) << c.charset;
        EXPECT_TRUE(ok) << c.charset;
    }
    bool ok = true;
    EXPECT_EQ(Convert("abc", "no-such-charset", &ok), "") << "nothing appended";
    EXPECT_FALSE(ok);
    // An unknown code page still yields a usable name, so callers get windows-1252 and not an
    // error.
    EXPECT_EQ(CodePageCharset(99999), "windows-1252");
}

// Code units are read low byte first: 2D 4E is U+4E2D. The pair D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = U+1F600. An unpaired surrogate becomes one U+FFFD, and the A after it must
// survive.
TEST(CharsetTest, Utf16LittleEndianRunsBecomeUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    } const kCases[] = {
        {"basic", std::string("A\0-N", 4), "A中"},
        {"surrogate pair", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        {"lone high surrogate",
         std::string("\x3D\xD8"
                     "A\0",
                     4),
         "\xEF\xBF\xBD"
         "A"},
        {"lone low surrogate", std::string("\x00\xDE", 2), "\xEF\xBF\xBD"},
        {"odd last byte dropped", std::string("A\0B", 3), "A"},
    };
    for (const auto& c : kCases) {
        std::string out;
        AppendUtf16Le(c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The rejected samples cover different rules: C0 AF and E0 80 AF are overlong forms of a slash, ED
// A0 80 encodes the surrogate U+D800, E4 B8 stops early, F4 90 80 80 lies above U+10FFFF, and 80
// has no lead byte.
TEST(CharsetTest, Utf8ValidationAndDetection) {
    struct Case {
        std::string bytes;
        bool valid;
    } const kCases[] = {
        {"plain", true},
        {"中文", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xE4\xB8", false},
        {"\xF4\x90\x80\x80", false},
        {"\x80", false},
        {"a\xFF", false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
    }
    const std::string utf8 = "中文 text";
    EXPECT_EQ(DetectCharset(utf8.data(), utf8.size()), "UTF-8");
    // These bytes are not valid UTF-8, so the detector has to judge by the letters. Only the
    // converted text is compared, which leaves it free to name any charset that maps these bytes
    // alike.
    const std::string latin =
        "Caf\xE9 cr\xE8me br\xFBl\xE9"
        "e, d\xE9j\xE0 vu, na\xEFve fa\xE7"
        "ade.";
    std::string out;
    ASSERT_TRUE(ToUtf8(latin.data(), latin.size(), DetectCharset(latin.data(), latin.size()), out));
    EXPECT_EQ(out, "Café crème brûlée, déjà vu, naïve façade.");
}

// Text taken as it is, without ICU, must be exactly what ICU's converter makes of it.
TEST(CharsetTest, TextTakenWithoutAConverterIsWhatIcuMakesOfIt) {
    // Built in a loop to cover all 128 values, NUL and the control characters included; a path
    // that stopped at NUL would give a shorter result.
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii += char(c);
    }
    // The charset field is the label given to ToUtf8, and icuName is the converter it must agree
    // with. They differ where a label is read as a wider set, such as US-ASCII as windows-1252.
    struct Case {
        std::string charset;
        std::string icuName;
        std::string bytes;
    } const kCases[] = {
        {"UTF-8", "UTF-8", "plain"},
        {"utf8", "UTF-8",
         "\xEF\xBB\xBF"
         "BOM kept, \xE4\xB8\xAD\xE6\x96\x87, \xF0\x9F\x98\x80"},
        {"Utf_8", "UTF-8", std::string("nul \0 and \xEF\xBF\xBE noncharacter", 24)},
        {"UTF-8", "UTF-8", ascii},
        {"windows-1252", "windows-1252", ascii},
        {"iso-8859-1", "windows-1252", ascii},
        {"US-ASCII", "windows-1252", "only ascii"},
        {"latin1", "windows-1252", ""},
    };
    for (const Case& c : kCases) {
        std::string taken;
        std::string converted;
        // Both conversions must succeed before their texts are compared, or two failures that left
        // both strings empty would pass as agreement.
        ASSERT_TRUE(ToUtf8(c.bytes.data(), c.bytes.size(), c.charset, taken)) << c.charset;
        ASSERT_TRUE(IcuToUtf8(c.bytes.data(), c.bytes.size(), c.icuName, converted)) << c.charset;
        EXPECT_EQ(taken, converted) << c.charset << ": " << c.bytes;
    }
    // Bytes that need converting still go through ICU: invalid UTF-8, Latin-1 letters.
    EXPECT_EQ(Convert("a\xFF"
                      "b",
                      "UTF-8"),
              "a\xEF\xBF\xBD"
              "b");
    // Under the us-ascii label E9 is still read as windows-1252, giving U+00E9, which is C3 A9 in
    // UTF-8.
    EXPECT_EQ(Convert("caf\xE9", "us-ascii"), "caf\xC3\xA9");
}

// Ties the code pages to ICU: each must give its plain windows- name, and ICU must know that name.
// A page added to the known list without a converter behind it should be added here too, so that
// the mismatch shows.
TEST(CharsetTest, CommonWindowsCodePagesAreThoseIcuConverts) {
    for (const int codePage :
         {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const std::string name = "windows-" + std::to_string(codePage);
        EXPECT_EQ(CodePageCharset(codePage), name);
        EXPECT_TRUE(IcuKnowsCharset(name)) << name;
    }
    EXPECT_EQ(CodePageCharset(437), "windows-437");  // not in the list: ICU is asked
    EXPECT_EQ(CodePageCharset(99999), "windows-1252");
}

}  // namespace
