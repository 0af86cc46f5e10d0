// See BinaryTextScan.h.
#include "BinaryTextScan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <memory>

#include "BinaryScanTables.h"
#include "TextOutputBuffer.h"
#include "system/RegularFile.h"

namespace {

// A run is kept when the scores around it average at least this much, or its own does.
constexpr double kKeepWindowAverage = 0.2;
// Runs longer than kScoredMaxBytes score 1 in garbleScore, so they pass this test whatever
// surrounds them.
constexpr float kKeepOwnScore = 0.5f;
// Scores of the latest runs averaged for the neighbourhood test.
constexpr int kScoreWindow = 11;
// Runs outside these byte lengths are not rated: long ones are text, short ones noise.
constexpr size_t kScoredMinBytes = 4;
// Both limits are inclusive: 4 to 16 bytes go through the model, 3 bytes score 0 and 17 bytes
// score 1.
constexpr size_t kScoredMaxBytes = 16;

// Built from the list on the first call and then shared, so each later lookup is a single bit
// test.
const std::bitset<65536>& CommonCharSet() {
    static const std::bitset<65536> set = [] {
        std::bitset<65536> bits;
        for (quint16 unit : kCommonCharList) {
            bits.set(unit);
        }
        return bits;
    }();
    return set;
}

// The range check comes first because bitset::test throws for 65536 and above.
bool IsCommonChar(unsigned unit) {
    return unit < 65536 && CommonCharSet().test(unit);
}

// Tab, line feed, carriage return and printable ASCII.
bool IsAcceptedSingleByte(unsigned value) {
    return value == 9 || value == 10 || value == 13 || (value >= 32 && value <= 126);
}

// Units share a class in blocks of 16: 0x4E2D gives index 0x4E2. The mask keeps the index below
// the table's 4096 entries.
int ScriptClass(unsigned unit) {
    return kScriptClassTable[(unit >> 4) & 0xFFF];
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Handles one unit up to 0xFFFF, for example U+0416 becomes D0 96. Surrogates must be kept out by
// the caller, since they would be encoded singly as invalid UTF-8.
void AppendUtf8(std::string& out, unsigned unit) {
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    } else {
        out += char(0xE0 | (unit >> 12));
        out += char(0x80 | ((unit >> 6) & 0x3F));
        out += char(0x80 | (unit & 0x3F));
    }
}

// Advances until utf8CharLength returns 0 for a rejected character or the end of data. minCount
// counts characters, not bytes, so three 3-byte characters count as 3.
std::optional<TextRun> MeasureUtf8Run(const unsigned char* data, size_t length, size_t start,
                                      int minCount) {
    size_t pos = start;
    int count = 0;
    while (const int step = utf8CharLength(data, length, pos)) {
        pos += size_t(step);
        ++count;
    }
    if (count < minCount) {
        return std::nullopt;
    }
    TextRun run;
    run.kind = TextRun::Kind::Utf8;
    run.text.assign(reinterpret_cast<const char*>(data + start), pos - start);
    run.byteLength = pos - start;
    return run;
}

// Decodes little-endian pairs from start, which may be an odd offset. The text is converted to
// UTF-8 while byteLength stays in source bytes: five ASCII letters give 5 bytes of text but a
// byteLength of 10.
std::optional<TextRun> MeasureUtf16Run(const unsigned char* data, size_t length, size_t start,
                                       int minCount) {
    std::string text;
    int runClass = 0;
    int count = 0;
    size_t pos = start;
    // A single byte left over at the end is not part of the run.
    for (; pos + 2 <= length; pos += 2) {
        const unsigned unit = data[pos] | (unsigned(data[pos + 1]) << 8);
        if (unit == 0) {
            break;
        }
        if (unit < 256) {
            if (!IsAcceptedSingleByte(unit)) {
                break;
            }
        } else {
            const int unitClass = ScriptClass(unit);
            // The first unit from 256 up sets the run's class and later ones must match it. ASCII
            // units skip this test, so they can mix with any one script.
            if (!IsCommonChar(unit) || unitClass == 0 || (runClass != 0 && unitClass != runClass)) {
                break;
            }
            runClass = unitClass;
        }
        AppendUtf8(text, unit);
        ++count;
    }
    if (count < minCount) {
        return std::nullopt;
    }
    TextRun run;
    run.kind = TextRun::Kind::Utf16Le;
    run.text = std::move(text);
    run.byteLength = pos - start;
    return run;
}

// Reads until the buffer is full, the file ends or a read fails (which ends the scan
// like the end of the file); returns the bytes read.
size_t ReadChunk(int fd, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        // A signal that interrupts the read is not the end of the file, so the read is tried
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += size_t(got);
    }
    return done;
}

// Counts every byte that starts a character, so a two-byte letter counts once.
qint64 CountChars(const std::string& utf8) {
    return std::count_if(utf8.begin(), utf8.end(),
                         [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); });
}

// Appends the chunk's kept runs, one per line; false once maxChars is reached.
bool EmitChunk(const unsigned char* data, size_t length, TextOutputBuffer& output, qint64& chars,
               qint64 maxChars) {
    for (const TextRun& run : collectTextRuns(data, length)) {
        const std::string line = simplifyWhiteSpace(run.text) + '\n';
        output.append(line.data(), line.size());
        chars += CountChars(line);
        // Checked after the line is appended, so the output may pass the limit: with maxChars 100,
        // 95 characters so far and a line of 20, it ends at 115. The line feed counts as well.
        if (chars >= maxChars) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns the byte length of an accepted character at pos, or 0 when it is malformed, cut off by
// the end of data or not in the accepted sets.
int utf8CharLength(const unsigned char* data, size_t length, size_t pos) {
    if (pos >= length) {
        return 0;
    }
    const unsigned lead = data[pos];
    if (lead < 0x80) {
        return IsAcceptedSingleByte(lead) ? 1 : 0;
    }
    if (lead <= 0xC1 || lead >= 0xF0) {
        return 0;  // continuation bytes, overlong leads and four-byte sequences
    }
    const int size = lead <= 0xDF ? 2 : 3;
    if (pos + size_t(size) > length) {
        return 0;
    }
    unsigned codePoint = lead & (size == 2 ? 0x1F : 0x0F);
    for (int i = 1; i < size; ++i) {
        if (!IsContinuation(data[pos + size_t(i)])) {
            return 0;
        }
        codePoint = (codePoint << 6) | (data[pos + size_t(i)] & 0x3F);
    }
    // Rejects three-byte forms of values that fit in fewer bytes, such as E0 80 80, and encoded
    // surrogates.
    if (size == 3 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) {
        return 0;
    }
    return IsCommonChar(codePoint) ? size : 0;
}

// UTF-8 is tried first, so plain ASCII is never paired up into UTF-16 units. With a minCount above
// 1, "A" 00 "B" 00 stops after one UTF-8 character and is then measured as UTF-16.
std::optional<TextRun> measureTextRun(const unsigned char* data, size_t length, size_t start,
                                      int minCount) {
    if (auto run = MeasureUtf8Run(data, length, start, minCount)) {
        return run;
    }
    // The length test must come first, as it guards the read of data[start + 1]. The zero test
    // skips zero-filled stretches early.
    if (start + 2 > length || (data[start] == 0 && data[start + 1] == 0)) {
        return std::nullopt;
    }
    return MeasureUtf16Run(data, length, start, minCount);
}

// Works in two passes: the first finds runs and rates each with its neighbourhood average, the
// second keeps or drops them, since that decision also needs the scores of later runs. minCount
// must be at least 1, because an empty run would not move pos forward.
std::vector<TextRun> collectTextRuns(const unsigned char* data, size_t length, int minCount) {
    struct Rated {
        TextRun run;
        float score;
        double average;
    };
    std::vector<Rated> rated;
    std::array<float, kScoreWindow> window{};
    size_t pos = 0;
    while (pos + size_t(minCount) <= length) {
        std::optional<TextRun> run = measureTextRun(data, length, pos, minCount);
        if (!run) {
            // Moves by one byte, not two, so UTF-16 text at odd offsets is found too.
            ++pos;
            continue;
        }
        pos += run->byteLength;
        const float score = garbleScore(run->text);
        // Drops the oldest score to make room for the newest. The window starts as zeros and the
        // sum is always divided by 11, so a first run scoring 1 averages only about 0.09.
        std::rotate(window.begin(), window.begin() + 1, window.end());
        window.back() = score;
        double sum = 0;
        for (float value : window) {
            sum += value;
        }
        rated.push_back({std::move(*run), score, sum / kScoreWindow});
    }
    std::vector<TextRun> kept;
    for (size_t i = 0; i < rated.size(); ++i) {
        double around = rated[i].average;
        if (i + kScoreWindow < rated.size()) {
            // The average stored 11 runs later covers runs i + 1 to i + 11. A run is thus kept for
            // good neighbours on either side, which rescues early runs whose own window is still
            // mostly zeros.
            around = std::max(around, rated[i + kScoreWindow].average);
        }
        if (around >= kKeepWindowAverage || rated[i].score >= kKeepOwnScore) {
            kept.push_back(std::move(rated[i].run));
        }
    }
    return kept;
}

// Sums the bias, a weight per byte and a weight per adjacent pair, then squeezes the sum into 0 to
// 1 with the logistic function; higher means more like text.
float garbleScore(const std::string& utf8) {
    const size_t n = utf8.size();
    if (n > kScoredMaxBytes) {
        return 1.0f;
    }
    if (n < kScoredMinBytes) {
        return 0.0f;
    }
    auto inModel = [](unsigned byte) {
        return byte >= unsigned(kWeightFirstByte) && byte <= unsigned(kWeightLastByte);
    };
    float x = kGarbleBias;
    for (size_t i = 0; i < n; ++i) {
        const unsigned first = static_cast<unsigned char>(utf8[i]);
        // Bytes outside 9 to 126, such as those of non-ASCII characters, add nothing to the sum.
        if (!inModel(first)) {
            continue;
        }
        x += kPairWeightTable[first - kWeightFirstByte];
        // The last byte has no successor; 0 lies outside the model, so no pair weight is added.
        const unsigned second = i + 1 < n ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (inModel(second)) {
            // For "ab", first is 97 and second 98, so the index is 118 + 89 * 118 + 88 = 10708.
            x += kPairWeightTable[kWeightSpan + (second - kWeightFirstByte) * kWeightSpan +
                                  (first - kWeightFirstByte)];
        }
    }
    return 1.0f / (1.0f + std::exp(-x));
}

// Trims the ends and turns each inner stretch of tabs, line breaks and spaces into one space,
// which keeps a run on a single output line.
std::string simplifyWhiteSpace(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), int(utf8.size())).simplified().toUtf8().toStdString();
}

std::string scanBinaryText(const std::string& utf8Path, qint64 maxChars) {
    struct stat info {};
    const CUniqueFd fd = OpenRegularFile(utf8Path.c_str(), &info);
    if (fd.Get() < 0) {
        return {};
    }
    TextOutputBuffer output;
    // A small file needs no 50 MiB buffer; a file that grows meanwhile is read on in
    // chunks of its first size.
    const size_t chunkBytes = std::clamp<size_t>(size_t(info.st_size), 1, kScanChunkBytes);
    // Plain new[] leaves the buffer unset, which saves zeroing up to kScanChunkBytes; only the got
    // bytes that were read are scanned.
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunkBytes]);
    qint64 chars = 0;
    for (;;) {
        const size_t got = ReadChunk(fd.Get(), chunk.get(), chunkBytes);
        if (got == 0) {
            break;
        }
        const bool more = EmitChunk(chunk.get(), got, output, chars, maxChars);
        output.flush();
        // ReadChunk returns less than a full chunk only at the end of the file or on a failed
        // read, so no further read is needed.
        if (!more || got < chunkBytes) {
            break;
        }
    }
    output.flush();
    return output.takeResult();
}
