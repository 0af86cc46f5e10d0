// The "sxj" comparison texts (see IdeoSamples.h).
#include "IdeoSamples.h"

#include "TokenizeFixture.h"

#include <fstream>

namespace sxtest {

namespace {

// Taking the array by reference lets N follow the list's length. Every pick uses exactly one draw,
// and the remainder is used instead of a standard distribution because the results of those differ
// between library implementations.
template <size_t N>
const char* Pick(std::mt19937& random, const char* const (&pool)[N]) {
    return pool[random() % N];
}

// Order and length of this and the following lists are part of the result: Pick indexes them with
// the draw modulo their size. In kNumbers, with 8 entries, a draw of 10 gives index 2, "42".
// Adding, removing or moving an entry therefore changes the texts a seed produces, and with them
// the hashes of the saved samples.
const char* const kChineseWords[] = {
    "我们", "中国",   "文件",   "搜索", "系统", "桌面",   "用户",     "索引", "文档",
    "快速", "的",     "是",     "在",   "了",   "和",     "数据",     "项目", "会议",
    "报告", "年度",   "财务",   "结果", "版本", "目录",   "管理",     "程序", "人民",
    "发展", "经济",   "共和国", "北京", "大学", "学生",   "生活",     "研究", "人工智能",
    "领域", "重要",   "进展",   "中华", "电脑", "关键词", "输入",     "模型", "分词",
    "语言", "计算机", "自然",   "处理", "今天", "天气",   "非常",     "好",   "不",
    "一",   "个",     "上",     "下",   "大",   "小",     "长江大桥", "市长", "研究生"};
const char* const kLatinWords[] = {"Linux",  "search", "Index",  "café", "naïve", "HTTP2",
                                   "Serlix", "x86_64", "e-mail", "it's", "U.S.A", "PDF",
                                   "a",      "OK",     "Word",   "déjà", "über",  "v1.2"};
const char* const kNumbers[] = {"0", "7", "42", "2023", "3.14", "1,000", "100%", "12:30"};
const char* const kAsciiPunctuation[] = {".", ",", ";", ":", "!",  "?", "(", ")",   "-",
                                         "_", "@", "#", "/", "\"", "'", "&", "...", "--"};
const char* const kWidePunctuation[] = {"，", "。", "、", "；", "：", "！", "？", "（", "）",
                                        "「", "」", "《", "》", "　", "…",  "—",  "“",  "”"};
const char* const kWideLettersDigits[] = {"ＡＢＣ", "ｘｙｚ", "１２３", "２０２３", "Ｗｏｒｄ"};
const char* const kBlanks[] = {" ", "  ", "\t", "\n", "\r\n", "\n\n", " \n", "\n "};
// Besides whole characters the list holds broken UTF-8, such as a sequence cut short and a lone
// continuation byte. Entries are C strings, so the zero byte cannot be written as one; MakeText
// puts it in for the empty entry.
const char* const kEdges[] = {"ひらがな",
                              "カタカナ",
                              "ー",
                              "ｶﾀｶﾅ",
                              "한국어",
                              "ภาษาไทย",
                              "\xCC\x81" /* U+0301 */,
                              "\xE2\x80\x8D" /* ZWJ */,
                              "\xC2\xAD" /* soft hyphen */,
                              "\xE2\x80\x8B" /* ZWSP */,
                              "😀",
                              "👍🏻",
                              "🇨🇳",
                              "⺀",
                              "々",
                              "〇",
                              "〆",
                              "豈" /* U+F900 */,
                              "𗀀" /* Tangut */,
                              "_",
                              "＿",
                              "·",
                              "\xFF",
                              "\xE4\xB8",
                              "\xC0\xAF",
                              "\x80",
                              "" /* a zero byte */};

// A random ideograph: mostly from the common block, sometimes from extension B.
std::string RandomIdeograph(std::mt19937& random) {
    // About one draw in ten leads to U+20000 to U+22A6C, four bytes each in UTF-8; the others give
    // U+4E00 to U+9F9F, three bytes each. Both ways use two draws.
    if (random() % 10 == 0) {
        return Utf8(0x20000 + random() % 0x2A6D);
    }
    return Utf8(0x4E00 + random() % 0x51A0);
}

// The bounds below are cumulative, so their differences are the weights: Chinese words have 8 of
// 20 kinds, single ideographs 2, numbers 1. A kind of 11 passes the first two tests and picks a
// Latin word. With edges there are 24 kinds, of which the last 4, one in six, go to kEdges. Zero
// pieces give an empty text and use no draw.
std::string MakeText(std::mt19937& random, int pieces, bool edges) {
    std::string text;
    for (int i = 0; i < pieces; ++i) {
        const uint32_t kind = random() % (edges ? 24 : 20);
        if (kind < 8) {
            text += Pick(random, kChineseWords);
        } else if (kind < 10) {
            text += RandomIdeograph(random);
        } else if (kind < 12) {
            text += Pick(random, kLatinWords);
        } else if (kind < 13) {
            text += Pick(random, kNumbers);
        } else if (kind < 14) {
            text += Pick(random, kAsciiPunctuation);
        } else if (kind < 16) {
            text += Pick(random, kWidePunctuation);
        } else if (kind < 17) {
            text += Pick(random, kWideLettersDigits);
        } else if (kind < 20) {
            text += Pick(random, kBlanks);
        } else {
            const char* edge = Pick(random, kEdges);
            // The length is given explicitly because building a string from the pointer would stop
            // at the terminator and add nothing.
            text += *edge == '\0' ? std::string(1, '\0') : std::string(edge);
        }
    }
    return text;
}

}  // namespace

// Blank lines are skipped, so they do not shift the numbering of the samples. A file that cannot
// be opened gives an empty list without an error; callers have to check the count.
std::vector<std::string> ReadChineseParagraphs() {
    std::ifstream file(SX_FIXTURES_DIR "/segment/chinese-paragraphs.txt");
    std::vector<std::string> paragraphs;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty()) {
            paragraphs.push_back(line);
        }
    }
    return paragraphs;
}

// The generator belongs to the caller and moves on with each call, so a text depends on everything
// drawn before it.
std::string MakeMixedText(std::mt19937& random, int pieces) {
    return MakeText(random, pieces, false);
}

std::string MakeEdgeText(std::mt19937& random, int pieces) {
    return MakeText(random, pieces, true);
}

std::vector<IdeoSample> SavedSamples() {
    std::vector<IdeoSample> samples;
    const std::vector<std::string> paragraphs = ReadChineseParagraphs();
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        samples.push_back({"paragraph-" + std::to_string(i + 1), paragraphs[i]});
    }
    // One generator serves both loops. Changing the number of mixed texts, or any draw inside
    // them, would change each text that follows, the edge texts included.
    std::mt19937 random(20241217);
    for (int i = 0; i < 150; ++i) {
        // The piece count, 1 to 60, is drawn in its own statement so that it surely comes before
        // the draws for the text.
        const int pieces = 1 + static_cast<int>(random() % 60);
        samples.push_back({"mixed-" + std::to_string(i + 1), MakeMixedText(random, pieces)});
    }
    for (int i = 0; i < 100; ++i) {
        // Names count from 1 and are the keys under which the saved terms and cuts are looked up,
        // so they have to stay unique.
        const int pieces = 1 + static_cast<int>(random() % 40);
        samples.push_back({"edge-" + std::to_string(i + 1), MakeEdgeText(random, pieces)});
    }
    return samples;
}

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        // Where char is signed, a byte above 0x7F would be sign-extended and alter the upper bits
        // too, so it is cast first; this keeps the hash equal on every platform. The product wraps
        // modulo 2^64, which is defined for unsigned types and which the hash relies on.
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    }
    return hash;
}

}  // namespace sxtest
