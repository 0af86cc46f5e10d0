// The binary text scan: its generated tables (make-up and telling values), the
// accepted UTF-8 characters, UTF-8 and UTF-16LE runs, the score and the
// neighbourhood test, and whole files (chunks, the text limit, unreadable paths).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BinaryScanTables.h"
#include "BinaryTextScan.h"
#include "TestEnvironment.h"

namespace {

// Writes each 16-bit unit low byte first, so 中 (U+4E2D) becomes 2D 4E and an ASCII letter is
// followed by a zero byte. Nothing is appended after the last unit; cases that need a terminator
// add it themselves.
std::string Utf16Le(const QString& text) {
    std::string bytes;
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The pointer leads into the string's own storage, so it holds only while that string lives and is
// not changed. A temporary is fine within the one call it is passed to.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Keeps only the text of the runs that survive the neighbourhood test, in the order they are
// returned; whether a run was UTF-8 or UTF-16LE is lost here.
std::vector<std::string> Texts(const std::string& chunk) {
    std::vector<std::string> texts;
    for (const TextRun& run : collectTextRuns(Bytes(chunk), chunk.size())) {
        texts.push_back(run.text);
    }
    return texts;
}

// The weights of single bytes fill the first kWeightSpan entries of the table. The byte must lie
// between kWeightFirstByte and kWeightLastByte, because the index is not checked.
float Unigram(char byte) {
    return kPairWeightTable[byte - kWeightFirstByte];
}

// The pair weights follow the single ones as a square with one row for each second byte and one
// column for each first byte. Pair(',', ' ') therefore reads the space's row at the comma's
// column; swapping the arguments reads another pair.
float Pair(char first, char second) {
    return kPairWeightTable[kWeightSpan + (second - kWeightFirstByte) * kWeightSpan +
                            (first - kWeightFirstByte)];
}

// Every call makes the folder "scan" again, so a path is meant to be used before the next call. A
// failed write is recorded but the path is still returned, and the scan then runs on whatever is
// there.
QString WriteTemp(const QString& name, const std::string& bytes) {
    const QString path = sxtest::MakeTempDir("scan") + "/" + name;
    EXPECT_TRUE(sxtest::WriteFile(path, QByteArray(bytes.data(), int(bytes.size()))));
    return path;
}

TEST(BinaryScanTablesTest, CommonSetHasTheMakeUpOfEachRange) {
    struct Case {
        unsigned low, high;
        int count;
    };
    const Case kCases[] = {
        {0x0000, 0x007F, 107},  {0x0080, 0x00FF, 125}, {0x0100, 0x02FF, 122},
        {0x0300, 0x036F, 82},   {0x0370, 0x058F, 177}, {0x0590, 0x08FF, 132},
        {0x0900, 0x0DFF, 151},  {0x0E00, 0x0EFF, 60},  {0x0F00, 0x1FFF, 107},
        {0x2000, 0x206F, 39},   {0x2070, 0x2E7F, 137}, {0x3000, 0x303F, 21},
        {0x3040, 0x309F, 85},   {0x30A0, 0x30FF, 88},  {0x4E00, 0x9FFF, 4486},
        {0xAC00, 0xD7AF, 1055}, {0xFF00, 0xFFEF, 147},
    };
    // One flag for each 16-bit value: a flag already set reveals a duplicate in the list, so the
    // total below counts distinct characters.
    std::vector<bool> seen(65536);
    int total = 0;
    for (quint16 unit : kCommonCharList) {
        EXPECT_FALSE(seen[unit]) << std::hex << unit;
        EXPECT_FALSE(unit >= 0xD800 && unit <= 0xDFFF) << std::hex << unit;
        seen[unit] = true;
        ++total;
    }
    EXPECT_EQ(total, 7149);
    int listed = 0;
    // The ranges do not overlap, so their counts can be added: they come to 7121, which leaves 28
    // of the 7149 characters outside them.
    for (const Case& c : kCases) {
        int count = 0;
        for (unsigned unit = c.low; unit <= c.high; ++unit) {
            count += seen[unit];
        }
        EXPECT_EQ(count, c.count) << std::hex << c.low;
        listed += count;
    }
    EXPECT_EQ(total - listed, 28);  // the other blocks
    // Counts alone would not notice one character swapped for another in the same range, so a few
    // are looked up by value.
    for (unsigned unit :
         {0x20u, 0x65u, 0x0Au, 0x4E2Du, 0x6587u, 0xAC00u, 0x3042u, 0xFFFDu, 0x00A0u}) {
        EXPECT_TRUE(seen[unit]) << std::hex << unit;
    }
}

TEST(BinaryScanTablesTest, ScriptClassesAndTellingWeights) {
    struct ClassCase {
        unsigned unit;
        int scriptClass;
    };
    const ClassCase kClasses[] = {{0x0041, 1}, {0x0416, 2},  {0x05D0, 3}, {0x0915, 4},
                                  {0x1200, 5}, {0x0E01, 6},  {0xAC00, 7}, {0x13A0, 8},
                                  {0x1700, 9}, {0x4E2D, 12}, {0x2100, 0}, {0xE000, 0},
                                  {0xFFFD, 0}, {0x2010, 2},  {0x3042, 7}, {0xFF21, 7}};
    // One table entry covers 16 neighbouring units, which is why the index is the unit shifted
    // right by four: U+4E2D is found at entry 0x4E2.
    for (const ClassCase& c : kClasses) {
        EXPECT_EQ(kScriptClassTable[c.unit >> 4], c.scriptClass) << std::hex << c.unit;
    }
    // Comparing the bits makes the check exact, where a float comparison with a decimal literal
    // would allow rounding.
    quint32 bits = 0;
    std::memcpy(&bits, &kGarbleBias, sizeof(bits));
    EXPECT_EQ(bits, 0xC0B3FEE2u);
    struct WeightCase {
        float weight, expected;
    };
    const WeightCase kWeights[] = {
        {Unigram('e'), 1.5658f},   {Unigram('a'), 1.4923f},    {Unigram(' '), 0.7165f},
        {Unigram('0'), 0.7259f},   {Unigram(27), 1.6377f},     {Unigram('\n'), -0.9951f},
        {Unigram('\t'), -1.8555f}, {Unigram('\r'), -2.5165f},  {Unigram('~'), -2.5461f},
        {Pair(' ', ' '), 1.5472f}, {Pair('e', ' '), 1.6621f},  {Pair(',', ' '), 3.7514f},
        {Pair(':', ' '), 3.8532f}, {Pair('.', '\n'), 1.3396f}, {Pair('<', '/'), 3.7826f},
        {Pair('~', '!'), 4.7731f}, {Pair('!', '"'), -3.8541f},
    };
    for (const WeightCase& c : kWeights) {
        EXPECT_FLOAT_EQ(c.weight, c.expected);
    }
    // Steps over the single-byte weights, so that the largest and smallest values are sought among
    // the pairs alone.
    const float* pairs = kPairWeightTable + kWeightSpan;
    EXPECT_EQ(*std::max_element(pairs, pairs + kWeightSpan * kWeightSpan), Pair('~', '!'));
    EXPECT_EQ(*std::min_element(pairs, pairs + kWeightSpan * kWeightSpan), Pair('!', '"'));
    // Pairs whose second byte is 'W' or later carry no weight, whatever comes first. ASSERT ends
    // the test at the first wrong entry instead of reporting thousands.
    for (int second = 'W'; second <= '~'; ++second) {
        for (int first = kWeightFirstByte; first <= kWeightLastByte; ++first) {
            ASSERT_EQ(Pair(char(first), char(second)), 0.0f) << first << " " << second;
        }
    }
    // Among the control bytes only tab, line feed, carriage return and escape may weigh anything.
    for (int control = kWeightFirstByte; control < 32; ++control) {
        if (control != 9 && control != 10 && control != 13 && control != 27) {
            EXPECT_EQ(Unigram(char(control)), 0.0f) << control;
        }
    }
}

TEST(BinaryTextScanTest, AcceptedUtf8Characters) {
    struct Case {
        std::string bytes;
        int length;
    };
    const Case kCases[] = {
        {"a", 1},
        {"\t", 1},
        {"\x01", 0},
        {"\x7F", 0},
        {"\xC3\xA9", 2},          // é
        {"\xD0\x96", 2},          // Ж
        {"\xC6\x80", 0},          // U+0180: not common
        {"\xC3", 0},              // cut short
        {"\xC0\xA0", 0},          // overlong
        {"\xE4\xB8\xAD", 3},      // 中
        {"\xE0\x80\xA0", 0},      // overlong three-byte form
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xEE\x80\x80", 0},      // private use: not common
        {"\xF0\x9F\x98\x80", 0},  // an emoji (four bytes)
        {"\x80", 0},
    };
    // A length of 0 means that no accepted character starts at the position, whether the bytes are
    // malformed, cut short or merely not in the common set.
    for (const Case& c : kCases) {
        EXPECT_EQ(utf8CharLength(Bytes(c.bytes), c.bytes.size(), 0), c.length) << c.bytes;
    }
    // A position at the very end of the data is allowed as input and gives 0.
    EXPECT_EQ(utf8CharLength(Bytes(std::string("ab")), 2, 2), 0);
}

TEST(BinaryTextScanTest, RunsInUtf8AndUtf16) {
    struct Case {
        std::string bytes;
        TextRun::Kind kind;
        std::string text;
    };
    const Case kCases[] = {
        {"abc\tdef\x01", TextRun::Kind::Utf8, "abc\tdef"},
        {Utf16Le("Hello") + std::string("\0\0", 2), TextRun::Kind::Utf16Le, "Hello"},
        // Cyrillic then CJK: the class changes, the run ends; ASCII does not end it.
        {Utf16Le(QString::fromUtf8("мир и труд中文")), TextRun::Kind::Utf16Le, "мир и труд"},
        // é ends a UTF-16 run (below 256 and not ASCII) but continues a UTF-8 one.
        {Utf16Le(QString::fromUtf8("caféx")), TextRun::Kind::Utf16Le, "caf"},
        {"caf\xC3\xA9 au lait", TextRun::Kind::Utf8, "café au lait"},
        {"abcd\xF0\x9F\x98\x80xyz", TextRun::Kind::Utf8, "abcd"},
    };
    // The last argument is the minimum length, 4. An expected text below it, such as "caf", means
    // that no run may be returned, and the kind in that row is then not looked at.
    for (const Case& c : kCases) {
        const std::optional<TextRun> run = measureTextRun(Bytes(c.bytes), c.bytes.size(), 0, 4);
        if (c.text.size() < 4) {
            EXPECT_FALSE(run) << c.text;
            continue;
        }
        ASSERT_TRUE(run) << c.text;
        EXPECT_EQ(run->kind, c.kind) << c.text;
        EXPECT_EQ(run->text, c.text);
    }
    const std::string three = "abc";
    EXPECT_FALSE(measureTextRun(Bytes(three), 3, 0, 4));
}

// The values agree with a logistic function of the bias plus the weights of bytes and pairs. Four
// spaces give 4 * 0.7165 + 3 * 1.5472 - 5.625 = 1.88, which maps to 0.87; the Chinese text leaves
// the bias alone, 0.0036. The exact comparisons cover lengths where the score is fixed: 0 for
// three letters, 1 for the long row of z.
TEST(BinaryTextScanTest, ScoreOfShortRuns) {
    EXPECT_NEAR(garbleScore("    "), 0.87, 0.01);
    EXPECT_NEAR(garbleScore("zzzz"), 0.002, 0.0005);
    EXPECT_NEAR(garbleScore("中文字符"), 0.0036, 0.0001);
    EXPECT_EQ(garbleScore("abc"), 0.0f);
    EXPECT_EQ(garbleScore("zzzzzzzzzzzzzzzzz"), 1.0f);
    EXPECT_GT(garbleScore("the cat, "), 0.5f);
}

TEST(BinaryTextScanTest, NeighbourhoodDecidesShortRuns) {
    const std::string junk = "\x01\x02\x03";
    // Alone among junk, "zzzz" is dropped; four spaces score high enough alone.
    EXPECT_EQ(Texts(junk + "zzzz" + junk + "    " + junk), std::vector<std::string>{"    "});
    // Among long text runs, the window keeps it.
    std::string mixed;
    // Three long runs come before the short one, so the neighbours that rescue it all lie on one
    // side.
    for (int i = 0; i < 3; ++i) {
        mixed += junk + "a long line of real text";
    }
    mixed += junk + "zzzz" + junk;
    EXPECT_EQ(Texts(mixed).back(), "zzzz");
    // A plain text file is one run, kept.
    EXPECT_EQ(Texts("line one\nline\ttwo\r\n"),
              std::vector<std::string>{"line one\nline\ttwo\r\n"});
    // The last three bytes never start a run.
    EXPECT_TRUE(Texts(junk + "abc").empty());
}

TEST(BinaryTextScanTest, FileGivesSimplifiedLines) {
    // Two zero bytes around each piece, so no stray UTF-16 run starts at the edges.
    const std::string zeros("\0\0", 2);
    const std::string bytes = zeros + "Title:  embedded\n\ttext" + zeros +
                              Utf16Le(QString::fromUtf8("Привет, мир")) + zeros + "    " + zeros;
    const QString path = WriteTemp("picture.bin", bytes);
    // Line breaks and tabs inside a run shrink to one space, so each run takes one line. The four
    // spaces shrink to nothing but still get their line end, hence the empty last line.
    EXPECT_EQ(scanBinaryText(path.toStdString(), 1000), "Title: embedded text\nПривет, мир\n\n");
}

TEST(BinaryTextScanTest, StopsAtTheTextLimitAfterTheLineThatReachesIt) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
        bytes += "a line of text number " + std::to_string(i) + std::string("\0\0", 2);
    }
    const QString path = WriteTemp("many.bin", bytes);
    const std::string text = scanBinaryText(path.toStdString(), 50);
    // Each line is 24 bytes with its line end: two make 48, still below 50, so a third is added
    // whole and the answer ends at 72.
    EXPECT_EQ(text, "a line of text number 0\na line of text number 1\na line of text number 2\n");
}

TEST(BinaryTextScanTest, RunsDoNotCrossTheChunkBoundary) {
    // Leaves six bytes of the first chunk for "hello ", so "world" opens the second chunk. The
    // space at the cut disappears when the line is simplified.
    std::string bytes(kScanChunkBytes - 6, '\0');
    bytes += "hello world and more text here";
    const QString path = WriteTemp("big.bin", bytes);
    EXPECT_EQ(scanBinaryText(path.toStdString(), 1000), "hello\nworld and more text here\n");
}

TEST(BinaryTextScanTest, UnreadablePathsGiveNothing) {
    const QString folder = sxtest::MakeTempDir("unreadable");
    const QString fifo = folder + "/pipe.bin";
    // Nobody writes to this pipe, so an ordinary blocking open for reading would wait forever and
    // hang the test.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString& path : {folder + "/missing.bin", folder, fifo}) {
        EXPECT_EQ(scanBinaryText(path.toStdString(), 1000), "") << path.toStdString();
    }
}

}  // namespace
