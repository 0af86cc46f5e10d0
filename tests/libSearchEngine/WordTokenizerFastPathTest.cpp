// The "sxm" module's fast paths (Latin text split and folded without ICU, runs of
// ideographs and the punctuation between them split without ICU) must give exactly
// the terms, offsets and positions of the same module with ICU doing all the work:
// random text from an alphabet full of word-break corner cases, real English and
// Chinese prose, text mixing Latin and ideographs with other scripts, marks and
// broken UTF-8, every Latin letter, and a locale whose word rules differ from the
// root rules.
#include "TokenizeFixture.h"
#include "tokenize/LatinWordBreak.h"
#include "tokenize/WordTokenizer.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using sxtest::Token;
using sxtest::Tokenize;
using sxtest::Utf8;

// Input bytes in a readable form for failure messages.
std::string Escaped(const std::string& input) {
    std::string out;
    for (const unsigned char byte : input) {
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

void ExpectSameAsIcu(const std::string& input, const char* locale = nullptr) {
    EXPECT_EQ(Tokenize(GetWordTokenizerModule(), input, locale),
              Tokenize(GetIcuWordTokenizerModule(), input, locale))
        << "input: \"" << Escaped(input) << "\"";
}

// Random text of 0 to maxPieces pieces drawn from pieces.
std::string RandomText(std::mt19937& generator, const std::vector<std::string>& pieces,
                       int maxPieces) {
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (int i = length(generator); i > 0; --i) {
        text += pieces[pick(generator)];
    }
    return text;
}

// Every ASCII class of the word rules, more than once where joins depend on it.
const std::vector<std::string> kAsciiPieces = {
    "a",  "b", "Z",  "x", "@",  "0", "7", "42",   ".",    ".",   ",",  ";",    ":",
    "'",  "'", "\"", "_", "-",  " ", " ", "  ",   "\t",   "\n",  "\r", "\r\n", "\v",
    "\f", "!", "?",  "/", "(",  ")", "#", "$",    "%",    "&",   "*",  "+",    "=",
    "<",  "~", "`",  "|", "\\", "^", "{", "\x01", "\x1F", "\x7F"};

// Latin letters, characters that extend, format or join across others, other
// scripts (some split with dictionaries), other spaces and line breaks, ideographs
// outside the BMP, emoji, regional indicators and ill-formed UTF-8.
std::vector<std::string> MixedPieces() {
    std::vector<std::string> pieces = kAsciiPieces;
    const char32_t characters[] = {
        0xC0,    0xE9,    0xDF,    0xFF,   0x130,  0x149,   0x17F,   0x1C4,  0x1D5,  0x24F,  0xD7,
        0xF7,    0xAA,    0xB5,    0xB7,   0xA0,   0xAD,    0x250,   0x301,  0x308,  0x200B, 0x200C,
        0x200D,  0x2060,  0xFEFF,  0x2019, 0x2018, 0x201C,  0x2024,  0x2027, 0xFE52, 0xFF0E, 0xFF1A,
        0x3000,  0x2003,  0x85,    0x2028, 0x4E2D, 0x6587,  0x3042,  0x30AB, 0x30FC, 0xFF71, 0xAC00,
        0x0E01,  0x0E40,  0x1000,  0x05D0, 0x05F3, 0x0627,  0x0661,  0xFF11, 0x3002, 0xFF0C, 0x3001,
        0x20000, 0x1F600, 0x1F3FB, 0x2764, 0xA9,   0x1F1FA, 0x1F1F8, 0x3031, 0x309B, 0xFE0F};
    for (const char32_t c : characters) {
        pieces.push_back(Utf8(c));
    }
    for (const char* bad : {"\xFF", "\xC3", "\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\x80"}) {
        pieces.push_back(bad);
    }
    return pieces;
}

// Chinese words and the characters met around them: kana (which join ideographs),
// Latin, digits, Chinese and full-width punctuation and forms, ideographic and
// other spaces, line breaks, combining marks and variation selectors (which join
// what precedes them), compatibility and supplementary ideographs, ideographic
// signs, Hangul, emoji with modifiers and joiners, and ill-formed UTF-8.
std::vector<std::string> IdeographicPieces() {
    // '|' separates the pieces.
    const std::string table =
        "中国|经济|发展|的|了|北京市|人民|在|是|一个|研究|中|文|字|年|月|日|你好|世界|"
        "数据库|搜索|索引|ひらがな|の|カタカナ|ー|ｶﾀ|漢字かな|日本語|한국어|가|"
        "abc|Hello|é|x|42|2023|3.14|1,000|_|@|.|,|'|:|-|"
        "。|，|、|：|；|？|！|“|”|「|」|（|）|《|》|…|—|·|～|Ａ|ｚ|０|９|＠|．|"
        "　| |  |\t|\n|\r|\r\n|\u2028|"
        "\u0301|\u3099|\u309A|\u20DD|\uFE00|\U000E0100|\u200D|\u200B|\u00AD|\uFEFF|"
        "\uF900|\uFA0E|\U00020000|\U0002A6D6|\u3005|\u3007|\u303B|\u2E80|\u31C0|\u2F00|"
        "\U0001F600|\U0001F44D\U0001F3FD|\U0001F468\u200D\U0001F469|\u2764\uFE0F|"
        "\U0001F1E8\U0001F1F3|\u00A9|\u0E01\u0E32\u0E23|\u1000|\u0627|"
        "\xFF|\xC3|\xE4\xB8|\xED\xA0\x80|\x80|\xF0\xA0\x80";
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t bar = table.find('|'); bar != std::string::npos; bar = table.find('|', from)) {
        pieces.push_back(table.substr(from, bar - from));
        from = bar + 1;
    }
    pieces.push_back(table.substr(from));
    return pieces;
}

}  // namespace

TEST(WordTokenizerFastPath, RandomAsciiTextMatchesIcu) {
    std::mt19937 generator(29);
    for (int i = 0; i < 3000; ++i) {
        ExpectSameAsIcu(RandomText(generator, kAsciiPieces, 24));
        if (HasFailure()) {
            return;  // one input is enough to debug with
        }
    }
}

TEST(WordTokenizerFastPath, RandomMixedTextMatchesIcu) {
    const std::vector<std::string> pieces = MixedPieces();
    std::mt19937 generator(72);
    for (int i = 0; i < 3000; ++i) {
        ExpectSameAsIcu(RandomText(generator, pieces, 20));
        if (HasFailure()) {
            return;
        }
    }
}

// Ideographic text is mostly long runs with punctuation between them; short and
// long mixes both, so that runs meet every neighbour on either side.
TEST(WordTokenizerFastPath, RandomIdeographicTextMatchesIcu) {
    const std::vector<std::string> pieces = IdeographicPieces();
    std::mt19937 generator(400);
    for (int i = 0; i < 2000; ++i) {
        ExpectSameAsIcu(RandomText(generator, pieces, i % 10 == 0 ? 120 : 12));
        if (HasFailure()) {
            return;
        }
    }
}

TEST(WordTokenizerFastPath, ChineseProseMatchesIcu) {
    std::ifstream file(SX_FIXTURES_DIR "/segment/chinese-paragraphs.txt");
    ASSERT_TRUE(file.is_open());
    std::string document;
    std::string paragraph;
    while (std::getline(file, paragraph)) {
        ExpectSameAsIcu(paragraph);
        document += paragraph;
        document += '\n';
    }
    ASSERT_GT(document.size(), 1000u);
    ExpectSameAsIcu(document);
    ExpectSameAsIcu(document, "zh");
    ExpectSameAsIcu(document, "ja");
    ExpectSameAsIcu(document, "sv");  // no fast path at all there
    // Full-width and halfwidth forms fold to ASCII and kana, compatibility
    // ideographs to unified ones, each ideograph of a run is one term.
    EXPECT_EQ(Tokenize(GetWordTokenizerModule(), "中\uF900文，ＡＢ"),
              (std::vector<Token>{{"中", 0, 3, 0},
                                  {"\u8C48", 3, 6, 1},
                                  {"文", 6, 9, 2},
                                  {",", 9, 12, 3},
                                  {"ab", 12, 18, 4}}));
}

// Every assigned code point as a term of its own, alone on its line: a term of
// one code point that normalisation and folding leave alone skips ICU's folding.
TEST(WordTokenizerFastPath, EverySingleCodePointMatchesIcu) {
    std::string text;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        const int type = u_charType(c);
        if (type == U_UNASSIGNED || type == U_SURROGATE || type == U_PRIVATE_USE_CHAR) {
            continue;
        }
        text += Utf8(static_cast<uint32_t>(c));
        text += '\n';
        if (text.size() > 60000 || c == 0x10FFFF) {
            ExpectSameAsIcu(text);
            text.clear();
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST(WordTokenizerFastPath, EnglishProseMatchesIcu) {
    const char* const sentences[] = {
        "The quick brown fox jumps over the lazy dog.",
        "It's 10:30 a.m. and the U.S. team hasn't arrived; they'll land at 11:45.",
        "Prices rose 3.5% to $1,234.56 in Q3 2023 (see table 4.2.1).",
        "Contact j.smith@example.com or visit https://www.example.org/path?q=1&r=2.",
        "She said, \"Don't worry--it's fine...\" and left.",
        "Version 2.0.1-beta_3 fixes bug #4521 in file_name.cpp, line 88.",
        "Mr. O'Neil's rock'n'roll band played at the cafe\xCC\x81 on 5th Ave.",
        "Naïve résumés from Zoë and François arrived at the café; Øresund, Łódź.",
        "The naïve coöperation of the façade—its “smart” quotes and it’s apostrophe.",
        "Line one\r\nLine two\n\nLine three\tafter a tab\fform feed\vvertical tab",
        "Numbers: 1,000,000 and 3.14159 and 1.2.3.4 and 5,6;7 and .5 and 5. and 1e10.",
        "Snake_case_names, __dunder__, trailing_ and _leading identifiers.",
        "Ellipsis... double  spaces   and   runs    of     spaces.",
        "ALL CAPS HEADING: Section A.1 — Overview",
        "Strasse or Straße?  Œuvre, æsthetics, ĳssel and the ﬁ ligature.",
        "Emoji 👍🏽 and flags 🇺🇸 sit next to words like ok👍 and 👍ok.",
        "Mixed 中文 text, 日本語のテキスト, and 한국어 among English words.",
        "Math: a×b ÷ c = d, µs and º and ª are units or letters.",
        "Hebrew ש\"ל and Arabic ٣.١٤ digits beside 3.14.",
    };
    std::string document;
    for (const char* sentence : sentences) {
        ExpectSameAsIcu(sentence);
        document += sentence;
        document += ' ';
    }
    ExpectSameAsIcu(document);
}

// Each letter of the fast path alone, upper and lower, inside a word and next to
// digits and joiners, so the folding table is checked letter by letter.
TEST(WordTokenizerFastPath, EveryLatinLetterMatchesIcu) {
    for (char32_t c = 0xC0; c < 0x250; ++c) {
        const std::string letter = Utf8(c);
        ExpectSameAsIcu(letter + " x" + letter + "y A" + letter + ".b 1" + letter + "_2 " + letter +
                        "'" + letter);
    }
}

TEST(WordTokenizerFastPath, LongTermsMatchIcu) {
    std::string accented;
    for (int i = 0; i < 300; ++i) {
        accented += i % 2 == 0 ? "\xC3\x89" : "x";  // É and x: NFKD grows the first 256 units
    }
    ExpectSameAsIcu(accented + " " + std::string(700, 'Q') + " end." + std::string(300, '.'));
}

// Finnish and Swedish join letters across ':', so the fast path must stay off there.
TEST(WordTokenizerFastPath, LocaleWithOtherRulesMatchesIcu) {
    ASSERT_FALSE(sxtokenize::HasRootWordRules("sv"));
    ASSERT_TRUE(sxtokenize::HasRootWordRules("en"));
    const std::string text = "S:t Eriksgatan 10:30";
    ExpectSameAsIcu(text, "sv");
    ExpectSameAsIcu(text, "en");
    EXPECT_EQ(Tokenize(GetWordTokenizerModule(), "S:t", "sv"),
              (std::vector<Token>{{"s:t", 0, 3, 0}}));
    EXPECT_EQ(Tokenize(GetWordTokenizerModule(), "S:t"),
              (std::vector<Token>{{"s", 0, 1, 0}, {":", 1, 2, 1}, {"t", 2, 3, 2}}));
}

// The fast path relies on ICU classing every Latin letter above ASCII as a letter
// that ICU calls graphic; a newer Unicode that changed one would show up here.
TEST(WordTokenizerFastPath, LatinLettersAreGraphicLetters) {
    for (UChar32 c = 0x80; c < 0x250; ++c) {
        if (!sxtokenize::IsLatinUnit(static_cast<UChar>(c))) {
            continue;
        }
        EXPECT_EQ(u_getIntPropertyValue(c, UCHAR_WORD_BREAK), U_WB_ALETTER) << std::hex << c;
        EXPECT_TRUE(u_isgraph(c)) << std::hex << c;
    }
}
