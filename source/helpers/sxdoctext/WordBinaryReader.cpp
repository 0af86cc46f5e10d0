// Binary Word text walker (format in WordBinaryReader.h). One call, one thread.
#include "WordBinaryReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Charset.h"
#include "LittleEndian.h"
#include "Ole2Storage.h"
#include "TextBuilder.h"

using namespace officetext;

namespace {

constexpr uint16_t kWordIdent = 0xA5EC;
// Word 6 and 95 write nFib 101..105; Word 97 and later at least 0xC1 (0xC0 in betas).
constexpr uint16_t kFirstWord97Fib = 0xC0;
constexpr uint16_t kFlagEncrypted = 0x0100;
constexpr uint16_t kFlagTable1 = 0x0200;
constexpr uint16_t kFlagComplex = 0x0004;
constexpr uint32_t kCompressedBit = 0x40000000;
constexpr size_t kFkpSize = 512;
// Story order of the cp space: main text, footnotes, headers, macros, comments,
// endnotes, text boxes, header text boxes (FibRgLw97 entries 3 to 10).
constexpr int kFirstStoryLw = 3;
constexpr int kStoryCount = 8;
constexpr int kClxPair = 33;
constexpr int kBtePapxPair = 13;

struct Piece {
    uint32_t cpStart;
    uint32_t cpEnd;
    uint32_t offset;  // real byte offset of cpStart in "WordDocument"
    bool compressed;
};

struct ParaRun {
    uint32_t fcStart;
    uint32_t fcEnd;
    bool inTable;
    bool rowEnd;
    bool listItem;
};

struct Fib {
    uint32_t storyLengths[kStoryCount] = {};
    uint32_t fcClx = 0, lcbClx = 0;
    uint32_t fcBtePapx = 0, lcbBtePapx = 0;
};

// windows-1252 differs from ISO-8859-1 only in 0x80..0x9F.
char32_t Cp1252(uint8_t b) {
    static const char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
}

bool ReadFib(std::string_view wd, Fib& fib) {
    uint16_t csw = 0, cslw = 0, cbRgFcLcb = 0;
    if (!ReadU16(wd, 32, csw)) {
        return false;
    }
    const size_t cslwAt = 34 + size_t(csw) * 2;
    if (!ReadU16(wd, cslwAt, cslw)) {
        return false;
    }
    const size_t lwAt = cslwAt + 2;
    if (cslw < kFirstStoryLw + kStoryCount) {
        return false;
    }
    for (int i = 0; i < kStoryCount; ++i) {
        if (!ReadU32(wd, lwAt + size_t(kFirstStoryLw + i) * 4, fib.storyLengths[i])) {
            return false;
        }
    }
    const size_t pairsCountAt = lwAt + size_t(cslw) * 4;
    if (!ReadU16(wd, pairsCountAt, cbRgFcLcb) || cbRgFcLcb <= kClxPair) {
        return false;
    }
    const size_t pairsAt = pairsCountAt + 2;
    return ReadU32(wd, pairsAt + kClxPair * 8, fib.fcClx) &&
           ReadU32(wd, pairsAt + kClxPair * 8 + 4, fib.lcbClx) &&
           ReadU32(wd, pairsAt + kBtePapxPair * 8, fib.fcBtePapx) &&
           ReadU32(wd, pairsAt + kBtePapxPair * 8 + 4, fib.lcbBtePapx);
}

// The CLX: property runs (0x01) to skip, then one piece table (0x02).
bool ReadPieces(std::string_view table, const Fib& fib, std::vector<Piece>& pieces) {
    if (!InBounds(table.size(), fib.fcClx, fib.lcbClx)) {
        return false;
    }
    const std::string_view clx = table.substr(fib.fcClx, fib.lcbClx);
    size_t at = 0;
    uint8_t kind = 0;
    while (ReadU8(clx, at, kind) && kind == 0x01) {
        uint16_t cb = 0;
        if (!ReadU16(clx, at + 1, cb)) {
            return false;
        }
        at += 3 + cb;
    }
    uint32_t lcb = 0;
    if (kind != 0x02 || !ReadU32(clx, at + 1, lcb) || !InBounds(clx.size(), at + 5, lcb)) {
        return false;
    }
    const std::string_view plc = clx.substr(at + 5, lcb);
    if (plc.size() < 4 || (plc.size() - 4) % 12 != 0) {
        return false;
    }
    const size_t count = (plc.size() - 4) / 12;
    for (size_t i = 0; i < count; ++i) {
        Piece piece{};
        uint32_t fc = 0;
        if (!ReadU32(plc, i * 4, piece.cpStart) || !ReadU32(plc, i * 4 + 4, piece.cpEnd) ||
            !ReadU32(plc, (count + 1) * 4 + i * 8 + 2, fc)) {
            return false;
        }
        if (piece.cpEnd <= piece.cpStart) {
            continue;
        }
        piece.compressed = (fc & kCompressedBit) != 0;
        piece.offset = piece.compressed ? (fc & ~kCompressedBit) / 2 : fc;
        pieces.push_back(piece);
    }
    return !pieces.empty();
}

// Size of a property operand by the sprm's spra bits; 0 when it cannot be known.
size_t OperandSize(std::string_view prls, size_t at, uint16_t sprm) {
    static const size_t kFixed[8] = {1, 1, 2, 4, 2, 2, 0, 3};
    const size_t fixed = kFixed[sprm >> 13];
    if (fixed) {
        return fixed;
    }
    uint8_t cb = 0;
    if (sprm == 0xD608) {  // table definitions carry a 16-bit size
        uint16_t cb16 = 0;
        return ReadU16(prls, at, cb16) ? size_t(cb16) + 1 : 0;
    }
    if (!ReadU8(prls, at, cb)) {
        return 0;
    }
    if (sprm == 0xC615 && cb == 255) {  // tab changes: deletions then additions
        uint8_t deleted = 0, added = 0;
        if (!ReadU8(prls, at + 1, deleted)) {
            return 0;
        }
        if (!ReadU8(prls, at + 2 + size_t(deleted) * 4, added)) {
            return 0;
        }
        return 3 + size_t(deleted) * 4 + size_t(added) * 3;
    }
    return size_t(cb) + 1;
}

void ReadParaProperties(std::string_view prls, ParaRun& run) {
    for (size_t at = 0; at + 2 <= prls.size();) {
        uint16_t sprm = 0;
        ReadU16(prls, at, sprm);
        const size_t size = OperandSize(prls, at + 2, sprm);
        if (size == 0 || !InBounds(prls.size(), at + 2, size)) {
            return;
        }
        const uint8_t first = static_cast<uint8_t>(prls[at + 2]);
        if (sprm == 0x2416) {
            run.inTable = first != 0;
        }
        if (sprm == 0x2417) {
            run.rowEnd = first != 0;
        }
        if (sprm == 0x460B) {
            run.listItem = first != 0 || prls[at + 3] != 0;
        }
        at += 2 + size;
    }
}

// One FKP page of paragraph properties: crun runs of [rgfc[i], rgfc[i+1]).
void ReadPapxPage(std::string_view page, std::vector<ParaRun>& runs) {
    const uint8_t crun = static_cast<uint8_t>(page[kFkpSize - 1]);
    if ((size_t(crun) + 1) * 4 + size_t(crun) * 13 > kFkpSize - 1) {
        return;
    }
    for (size_t i = 0; i < crun; ++i) {
        ParaRun run{};
        ReadU32(page, i * 4, run.fcStart);
        ReadU32(page, i * 4 + 4, run.fcEnd);
        const size_t papxAt = size_t(static_cast<uint8_t>(page[(crun + 1) * 4 + i * 13])) * 2;
        uint8_t cb = 0;
        if (papxAt != 0 && ReadU8(page, papxAt, cb)) {
            // cb > 0: 2*cb-1 bytes follow; cb == 0: a second count byte, 2*cb' bytes follow.
            size_t length = cb ? size_t(cb) * 2 - 1 : 0;
            size_t start = papxAt + 1;
            uint8_t cb2 = 0;
            if (cb == 0 && ReadU8(page, papxAt + 1, cb2)) {
                length = size_t(cb2) * 2;
                start = papxAt + 2;
            }
            // The property list starts with the paragraph's style index.
            uint16_t istd = 0;
            if (length > 2 && InBounds(kFkpSize - 1, start, length) && ReadU16(page, start, istd)) {
                ReadParaProperties(page.substr(start + 2, length - 2), run);
                // Styles 1..9 are always Heading 1..9: outline numbering, not a list.
                if (istd >= 1 && istd <= 9) {
                    run.listItem = false;
                }
            }
        }
        if (run.fcEnd > run.fcStart) {
            runs.push_back(run);
        }
    }
}

// Paragraph runs sorted by file offset; empty when the bin table cannot be read
// (the text is then read without table and list structure).
std::vector<ParaRun> ReadParaRuns(std::string_view wd, std::string_view table, const Fib& fib) {
    std::vector<ParaRun> runs;
    if (!InBounds(table.size(), fib.fcBtePapx, fib.lcbBtePapx) || fib.lcbBtePapx < 4 ||
        (fib.lcbBtePapx - 4) % 8 != 0) {
        return runs;
    }
    const std::string_view plc = table.substr(fib.fcBtePapx, fib.lcbBtePapx);
    const size_t count = (plc.size() - 4) / 8;
    std::vector<bool> seen(wd.size() / kFkpSize);  // a page read twice adds nothing
    for (size_t i = 0; i < count; ++i) {
        uint32_t pn = 0;
        ReadU32(plc, (count + 1) * 4 + i * 4, pn);
        const size_t page = pn & 0x3FFFFF;
        if (page >= seen.size() || seen[page]) {
            continue;
        }
        seen[page] = true;
        const size_t pageAt = page * kFkpSize;
        ReadPapxPage(wd.substr(pageAt, kFkpSize), runs);
    }
    std::sort(runs.begin(), runs.end(),
              [](const ParaRun& a, const ParaRun& b) { return a.fcStart < b.fcStart; });
    return runs;
}

// Walks the characters of the cp space and lays them out.
class CWordBinaryWalker {
public:
    CWordBinaryWalker(std::string_view wd, std::vector<ParaRun> runs,
                      const OfficeTextOptions& options)
        : m_wd(wd),
          m_runs(std::move(runs)),
          m_out(options),
          m_maxFieldDepth(options.maxDepth),
          m_budget(wd.size()) {}

    // Walks cps [cpStart, cpEnd) of the pieces; false when a piece lies outside the
    // stream, or the pieces map more characters than the stream holds (overlapping
    // pieces of a damaged table, which would make the walk endless).
    bool Walk(const std::vector<Piece>& pieces, uint32_t cpStart, uint32_t cpEnd);
    void EndStory();
    std::string Take() {
        EndStory();
        return m_out.Take();
    }

private:
    const ParaRun* RunAt(uint32_t fc);
    void Character(char32_t c, uint32_t fc);
    void TableState(const ParaRun* run, char32_t c);
    void Field(char32_t c);
    void Flush();

    std::string_view m_wd;
    std::vector<ParaRun> m_runs;
    CTextBuilder m_out;
    std::string m_pending;
    std::vector<bool> m_fields;  // per open field: still in its code part
    size_t m_codeFields = 0;     // open fields still in their code part
    size_t m_fieldOverflow = 0;
    size_t m_maxFieldDepth;
    size_t m_runHint = 0;
    size_t m_budget;  // characters still to walk: a character takes at least a byte
    bool m_rowOpen = false;
    bool m_cellOpen = false;
    bool m_paraStart = true;
};

bool CWordBinaryWalker::Walk(const std::vector<Piece>& pieces, uint32_t cpStart, uint32_t cpEnd) {
    for (const Piece& piece : pieces) {
        const uint32_t from = std::max(cpStart, piece.cpStart);
        const uint32_t to = std::min(cpEnd, piece.cpEnd);
        if (from >= to) {
            continue;
        }
        const size_t width = piece.compressed ? 1 : 2;
        const size_t first = piece.offset + size_t(from - piece.cpStart) * width;
        if (!InBounds(m_wd.size(), first, size_t(to - from) * width) || to - from > m_budget) {
            return false;
        }
        m_budget -= to - from;
        for (uint32_t i = 0; i < to - from && !m_out.IsFull(); ++i) {
            const size_t at = first + size_t(i) * width;
            const auto* p = reinterpret_cast<const unsigned char*>(m_wd.data() + at);
            Character(piece.compressed ? Cp1252(p[0]) : char32_t(p[0] | (p[1] << 8)),
                      static_cast<uint32_t>(at));
        }
    }
    return true;
}

const ParaRun* CWordBinaryWalker::RunAt(uint32_t fc) {
    if (m_runs.empty()) {
        return nullptr;
    }
    if (m_runHint < m_runs.size() && m_runs[m_runHint].fcStart <= fc &&
        fc < m_runs[m_runHint].fcEnd) {
        return &m_runs[m_runHint];
    }
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), fc,
                               [](uint32_t v, const ParaRun& r) { return v < r.fcStart; });
    if (it == m_runs.begin()) {
        return nullptr;
    }
    --it;
    if (fc >= it->fcEnd) {
        return nullptr;
    }
    m_runHint = static_cast<size_t>(it - m_runs.begin());
    return &*it;
}

void CWordBinaryWalker::Character(char32_t c, uint32_t fc) {
    if (c == 0x13 || c == 0x14 || c == 0x15) {
        Field(c);
        return;
    }
    if (m_fieldOverflow > 0 || m_codeFields > 0) {
        return;  // inside a field's code
    }
    const ParaRun* run = RunAt(fc);
    TableState(run, c);
    if (m_paraStart && c != 0x0D && c != 0x07) {
        m_paraStart = false;
        if (run && run->listItem) {
            Flush();
            m_out.AppendListPrefix();
        }
    }
    switch (c) {
        case 0x0D:
        case 0x0C:
        case 0x0E:
            Flush();
            m_out.EndParagraph();
            m_paraStart = true;
            return;
        case 0x07:
            return;  // handled by TableState
        case 0x0B:
            Flush();
            m_out.LineBreak();
            return;
        case 0x09:
            Flush();
            m_out.Tab();
            return;
        case 0x1E:
            m_pending += '-';  // non-breaking hyphen
            return;
        default:
            if (c < 0x20) {
                return;  // pictures, note references, separators, optional hyphens
            }
            AppendCodePoint(c, m_pending);
    }
}

// Opens rows and cells as table paragraphs begin; 0x07 ends a cell, or the row in
// a row-end paragraph. Without paragraph properties 0x07 reads as a tab.
void CWordBinaryWalker::TableState(const ParaRun* run, char32_t c) {
    if (m_runs.empty()) {
        if (c == 0x07) {
            m_pending += '\t';
        }
        return;
    }
    const bool inTable = run && (run->inTable || run->rowEnd);
    if (!inTable) {
        if (m_rowOpen) {
            EndStory();
        }
        return;
    }
    if (!m_rowOpen) {
        Flush();
        m_out.BeginRow();
        m_rowOpen = true;
    }
    if (!m_cellOpen && !run->rowEnd) {
        Flush();
        m_out.BeginCell();
        m_cellOpen = true;
    }
    if (c != 0x07) {
        return;
    }
    Flush();
    if (m_cellOpen) {
        m_out.EndCell();
    }
    m_cellOpen = false;
    m_paraStart = true;
    if (run->rowEnd) {
        m_out.EndRow();
        m_rowOpen = false;
    }
}

void CWordBinaryWalker::Field(char32_t c) {
    if (c == 0x13) {
        if (m_fields.size() < m_maxFieldDepth) {
            m_fields.push_back(true);
            ++m_codeFields;
        } else {
            ++m_fieldOverflow;
        }
    } else if (m_fieldOverflow > 0) {
        if (c == 0x15) {
            --m_fieldOverflow;
        }
    } else if (!m_fields.empty()) {
        if (m_fields.back()) {
            --m_codeFields;  // 0x14 or 0x15 ends the code
        }
        m_fields.back() = false;
        if (c == 0x15) {
            m_fields.pop_back();
        }
    }
}

void CWordBinaryWalker::Flush() {
    if (m_pending.empty()) {
        return;
    }
    m_out.Append(m_pending);
    m_pending.clear();
}

// A story (or an unfinished table) ends: close what is open and end the line.
void CWordBinaryWalker::EndStory() {
    Flush();
    if (m_rowOpen) {
        if (m_cellOpen) {
            m_out.EndCell();
        }
        m_out.EndRow();
    }
    m_rowOpen = m_cellOpen = false;
    m_paraStart = true;
}

bool Word97ToText(std::string_view wd, const COle2Storage& storage, uint16_t flags,
                  const OfficeTextOptions& options, std::string& utf8Text) {
    std::string table;
    Fib fib;
    std::vector<Piece> pieces;
    if (!storage.ReadStream((flags & kFlagTable1) ? "1Table" : "0Table", options.maxMemberBytes,
                            table) ||
        !ReadFib(wd, fib) || !ReadPieces(table, fib, pieces)) {
        return false;
    }
    CWordBinaryWalker walker(wd, ReadParaRuns(wd, table, fib), options);
    uint32_t cp = 0;
    for (uint32_t length : fib.storyLengths) {
        if (length > UINT32_MAX - cp) {
            return false;
        }
        if (length && !walker.Walk(pieces, cp, cp + length)) {
            return false;
        }
        walker.EndStory();
        cp += length;
    }
    utf8Text += walker.Take();
    return true;
}

// Word 6 and 95 without fast saves: one 8-bit run between fcMin and fcMac.
bool Word95ToText(std::string_view wd, uint16_t flags, const OfficeTextOptions& options,
                  std::string& utf8Text) {
    uint32_t fcMin = 0, fcMac = 0;
    if ((flags & kFlagComplex) || !ReadU32(wd, 0x18, fcMin) || !ReadU32(wd, 0x1C, fcMac) ||
        fcMac <= fcMin || !InBounds(wd.size(), fcMin, fcMac - fcMin)) {
        return false;
    }
    const std::vector<Piece> pieces{{0, fcMac - fcMin, fcMin, true}};
    CWordBinaryWalker walker(wd, {}, options);
    walker.Walk(pieces, 0, fcMac - fcMin);
    utf8Text += walker.Take();
    return true;
}

}  // namespace

bool WordBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                      std::string& utf8Text) {
    std::string wd;
    if (!storage.ReadStream("WordDocument", options.maxMemberBytes, wd)) {
        return false;
    }
    uint16_t ident = 0, nFib = 0, flags = 0;
    if (!ReadU16(wd, 0, ident) || ident != kWordIdent || !ReadU16(wd, 2, nFib) ||
        !ReadU16(wd, 10, flags) || (flags & kFlagEncrypted)) {
        return false;
    }
    if (nFib < kFirstWord97Fib) {
        return Word95ToText(wd, flags, options, utf8Text);
    }
    return Word97ToText(wd, storage, flags, options, utf8Text);
}
