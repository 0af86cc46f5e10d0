// "tokenize": runs each tokenizer module directly through its module callbacks
// (create, open, next until done, close) over generated text, on one thread, and
// prints {"module","lang","mb_per_s"} per module and language. The text is
// deterministic (fixed word lists, fixed-seed generator), about 4 MB per language,
// tokenized in 64 KiB documents; MB is 10^6 bytes. An untimed first pass loads
// the Chinese segmenter's dictionaries. Usage: tokenize [module [lang]].
#include "TokenizeBench.h"

#include "BenchOutput.h"
#include "tokenize/CharTokenizer.h"
#include "tokenize/FoldTokenizer.h"
#include "tokenize/IdeoTokenizer.h"
#include "tokenize/WordTokenizer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one English and one Chinese text in memory, then measures the selected modules on each.
// Measure creates a tokenizer and repeats TokenizeOnce, which feeds the text through a new cursor
// per document. A failure travels up as false, then as a negative speed, and ends as exit status
// 1, while the remaining combinations still run.
constexpr size_t kTextBytes = 4 * 1000 * 1000;
constexpr size_t kDocumentBytes = 64 * 1024;
// Lower limit of the timed part; whole passes repeat until it is reached.
constexpr double kMinSeconds = 0.5;

const char* const kEnglishWords[] = {
    "the",    "index",     "search", "of",      "document", "and",     "Linux",   "files",
    "to",     "quickly",   "a",      "desktop", "in",       "Report",  "is",      "with",
    "annual", "financial", "Review", "for",     "results",  "meeting", "project", "notes",
    "it's",   "version",   "2023",   "data",    "user",     "folder",  "naïve",   "café"};
// Repeated entries act as weights: a plain space follows a word in five of eight cases, the comma,
// full stop and newline in one of eight each.
const char* const kEnglishPunctuation[] = {" ", " ", " ", " ", " ", ", ", ". ", "\n"};

const char* const kChineseWords[] = {
    "我们", "中国", "文件", "搜索", "系统", "桌面", "用户", "索引",   "文档", "快速",
    "的",   "是",   "在",   "了",   "和",   "数据", "项目", "会议",   "报告", "年度",
    "财务", "结果", "版本", "目录", "管理", "程序", "人民", "共和国", "发展", "经济"};
// Half the entries are empty, so words often follow each other with nothing between them.
const char* const kChinesePunctuation[] = {"", "", "", "", "，", "。", "、", "\n"};

// W and P are deduced from the arrays, so the lists can change length without a change here.
template <size_t W, size_t P>
std::string MakeText(const char* const (&words)[W], const char* const (&punctuation)[P]) {
    // Each call starts from the same seed. The order of the draws, word first and then
    // punctuation, is part of what fixes the text.
    std::mt19937 generator(20240601);
    std::uniform_int_distribution<size_t> pickWord(0, W - 1);
    std::uniform_int_distribution<size_t> pickPunctuation(0, P - 1);
    std::string text;
    // The loop can overshoot by one word and its punctuation, at most 12 bytes with these lists,
    // so the reserve avoids any reallocation.
    text.reserve(kTextBytes + 64);
    while (text.size() < kTextBytes) {
        text += words[pickWord(generator)];
        text += punctuation[pickPunctuation(generator)];
    }
    return text;
}

// Tokenizes text once, document by document; false on a tokenizer failure.
bool TokenizeOnce(const sqlite3_tokenizer_module* module, sqlite3_tokenizer* tokenizer,
                  const std::string& text) {
    for (size_t offset = 0; offset < text.size(); offset += kDocumentBytes) {
        // The last document is shorter: 4,000,000 bytes give 61 full documents and one of 2,304
        // bytes.
        const size_t length = std::min(kDocumentBytes, text.size() - offset);
        sqlite3_tokenizer_cursor* cursor = nullptr;
        // The length is passed explicitly because a document is a slice of text with no
        // terminating null at its end.
        if (module->xOpen(tokenizer, text.data() + offset, static_cast<int>(length), &cursor) !=
            SQLITE_OK) {
            return false;
        }
        // SQLite sets this field itself after xOpen; here the module is called directly, so it
        // must be set before xNext.
        cursor->pTokenizer = tokenizer;
        const char* token = nullptr;
        int bytes = 0, start = 0, end = 0, position = 0;
        int rc = SQLITE_OK;
        // The tokens are discarded, since only the work of producing them is measured. The loop
        // stops at SQLITE_DONE or at an error.
        while ((rc = module->xNext(cursor, &token, &bytes, &start, &end, &position)) == SQLITE_OK) {
        }
        // Closing before rc is checked releases the cursor on failure too.
        module->xClose(cursor);
        if (rc != SQLITE_DONE) {
            return false;
        }
    }
    return true;
}

// MB/s of one module on text, or a negative value when tokenizing failed.
double Measure(const sqlite3_tokenizer_module* module, const std::string& text) {
    sqlite3_tokenizer* tokenizer = nullptr;
    if (module->xCreate(0, nullptr, &tokenizer) != SQLITE_OK) {
        return -1;
    }
    // As with the cursor, this is normally filled in by SQLite after xCreate.
    tokenizer->pModule = module;
    using Clock = std::chrono::steady_clock;
    // A failure here also skips the timed loop, because ok is its first condition.
    bool ok = TokenizeOnce(module, tokenizer, text);  // warm-up
    size_t bytes = 0;
    const auto begin = Clock::now();
    double seconds = 0;
    while (ok && seconds < kMinSeconds) {
        ok = TokenizeOnce(module, tokenizer, text);
        bytes += text.size();
        // Time since begin over all passes, not of the last one. With passes of 0.2 s the loop
        // ends after the third, at 0.6 s and 12 MB, which gives 20 MB/s.
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    }
    module->xDestroy(tokenizer);
    // When ok is true the loop has run for at least kMinSeconds, so the divisor is not zero.
    return ok ? static_cast<double>(bytes) / 1e6 / seconds : -1;
}

}  // namespace

int RunTokenizeBench(int argc, char** argv) {
    const char* only = argc > 1 ? argv[1] : nullptr;  // one module, for profiling
    const char* onlyLang = argc > 2 ? argv[2] : nullptr;
    const std::pair<const char*, std::string> texts[] = {
        {"en", MakeText(kEnglishWords, kEnglishPunctuation)},
        {"zh", MakeText(kChineseWords, kChinesePunctuation)},
    };
    const std::pair<const char*, const sqlite3_tokenizer_module*> modules[] = {
        {"sxc", GetCharTokenizerModule()},
        {"sxm", GetWordTokenizerModule()},
        {"sxi", GetFoldTokenizerModule()},
        {"sxj", GetIdeoTokenizerModule()},
    };
    int result = 0;
    for (const auto& module : modules) {
        if (only != nullptr && std::strcmp(only, module.first) != 0) {
            continue;
        }
        for (const auto& text : texts) {
            if (onlyLang != nullptr && std::strcmp(onlyLang, text.first) != 0) {
                continue;
            }
            const double mbPerSecond = Measure(module.second, text.second);
            if (mbPerSecond < 0) {
                std::fprintf(stderr, "tokenize: %s failed on %s text\n", module.first, text.first);
                result = 1;
                continue;
            }
            std::fprintf(BenchOut(), "{\"module\":\"%s\",\"lang\":\"%s\",\"mb_per_s\":%.1f}\n",
                         module.first, text.first, mbPerSecond);
            // Flushed per line, so a finished measurement is out before the next one starts.
            std::fflush(BenchOut());
        }
    }
    return result;
}
