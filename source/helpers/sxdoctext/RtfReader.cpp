// RTF parser of the office-text layer (format in RtfReader.h). One call, one thread.
#include "RtfReader.h"

#include <cctype>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Charset.h"
#include "HexPair.h"
#include "TextBuilder.h"

using namespace officetext;

namespace {

// Converts RTF to text in one pass, with a stack of group states instead of recursion. Parse
// splits the input into braces, control words and plain bytes, and the current group's destination
// decides whether text goes to the document, to the list marker or nowhere. Text passes two
// buffers: raw bytes wait in m_bytes for decoding, and decoded text waits in m_pending until Flush
// lays it out. Structure words flush both before they act, which keeps text and layout in document
// order. Parse must run before Take, which closes an open table row.
enum class Dest { Text, Skip, FontTable, ListText };

// Settings that end with their group. A new group starts as a copy of its parent, apart from
// destRoot, ignorable and aside, which describe one group only.
struct GroupState {
    Dest dest = Dest::Text;
    bool destRoot = false;   // this group opened its destination
    bool ignorable = false;  // "\*" seen: an unknown destination word is skipped
    bool inTable = false;
    bool aside = false;  // this group opened a footnote, comment, header or shape text
    int uc = 1;
    int codePage = 0;  // 0: the document's code page
};

struct ControlWord {
    std::string_view word;
    bool hasParam = false;
    long param = 0;
};

constexpr int kDefaultCodePage = 1252;
constexpr size_t kMaxWordLength = 32;
constexpr int kMaxParamDigits = 10;

// Destinations whose content is never document text.
bool IsSkippedDestination(std::string_view word) {
    static const std::unordered_set<std::string_view> kWords = {
        "colortbl",  "stylesheet",   "info",         "pict",
        "object",    "objdata",      "themedata",    "colorschememapping",
        "datastore", "latentstyles", "listtable",    "listoverridetable",
        "rsidtbl",   "generator",    "xmlnstbl",     "mmathPr",
        "fldinst",   "filetbl",      "revtbl",       "pgdsctbl",
        "bkmkstart", "bkmkend",      "nonshppict",   "shprslt",
        "sp",        "atnid",        "atnauthor",    "atndate",
        "atnref",    "atnicn",       "atntime",      "atnparent",
        "atrfstart", "atrfend",      "ftncn",        "aftncn",
        "ftnsep",    "ftnsepc",      "aftnsep",      "aftnsepc",
        "xe",        "tc",           "template",     "userprops",
        "docvar",    "pn",           "pntxta",       "pntxtb",
        "htmltag",   "mhtmltag",     "passwordhash", "listpicture",
        "private",   "falt",         "panose",       "fname",
        "leveltext", "levelnumbers", "formfield",    "datafield",
        "blipuid",   "comment",      "title",        "subject",
        "author",    "operator",     "keywords",     "doccomm",
        "company"};
    return kWords.count(word) != 0;
}

// Destinations whose content is document text within the running paragraph.
bool IsInlineTextDestination(std::string_view word) {
    static const std::unordered_set<std::string_view> kWords = {"fldrslt", "field", "upr"};
    return kWords.count(word) != 0;
}

// Destinations whose content is document text standing beside the paragraph it is
// anchored in: kept apart from the words around it.
bool IsAsideTextDestination(std::string_view word) {
    static const std::unordered_set<std::string_view> kWords = {
        "header",  "headerl",  "headerr",    "headerf", "footer",  "footerl", "footerr",
        "footerf", "footnote", "annotation", "shptxt",  "shpinst", "shp"};
    return kWords.count(word) != 0;
}

// Maps a font's charset number to a code page, such as 204 to 1251. Zero means unknown, and the
// font then gets no code page of its own.
int CharsetCodePage(long charset) {
    static const std::map<long, int> kCodePages = {
        {0, 1252},   {2, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
        {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850}};
    const auto it = kCodePages.find(charset);
    return it == kCodePages.end() ? 0 : it->second;
}

// A null pointer means the word is no symbol; an empty string means it is one that adds no text.
const char* SymbolText(std::string_view word) {
    static const struct {
        const char* word;
        const char* text;
    } kSymbols[] = {{"emdash", "\u2014"},    {"endash", "\u2013"}, {"bullet", "\u2022"},
                    {"lquote", "\u2018"},    {"rquote", "\u2019"}, {"ldblquote", "\u201C"},
                    {"rdblquote", "\u201D"}, {"emspace", " "},     {"enspace", " "},
                    {"qmspace", " "},        {"zwj", ""},          {"zwnj", ""}};
    for (const auto& symbol : kSymbols) {
        if (word == symbol.word) {
            return symbol.text;
        }
    }
    return nullptr;
}

class CRtfParser {
public:
    CRtfParser(std::string_view rtf, const OfficeTextOptions& options)
        : m_rtf(rtf), m_options(options), m_out(options) {
        // This base state stands for the document's own group, whose opening brace RtfToText has
        // already removed. Parse stops at the matching brace, so the stack is never empty.
        m_groups.emplace_back();
    }
    void Parse();
    std::string Take() {
        CloseRow();
        return m_out.Take();
    }

private:
    GroupState& Top() { return m_groups.back(); }
    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    bool ReadWord(ControlWord& control);
    void OnSymbol(char symbol);
    void OnWord(const ControlWord& control);
    bool OnDestination(const ControlWord& control);
    void OpenAside();
    bool OnStructure(std::string_view word);
    void OnFontTable(const ControlWord& control);
    void OnUnicode(long value);
    void TextByte(unsigned char byte);
    void TextUtf8(std::string_view text);
    void FlushBytes();
    void Flush();
    void EnsureCell();
    void CloseRow();
    std::string Charset(int codePage);

    std::string_view m_rtf;
    size_t m_at = 0;
    const OfficeTextOptions& m_options;
    CTextBuilder m_out;
    std::vector<GroupState> m_groups;
    size_t m_overflow = 0;  // groups nested beyond maxDepth, skipped whole
    std::map<long, int> m_fontCodePages;
    std::map<int, std::string> m_charsets;
    // The font number being defined in the font table; -1 until the first one is seen.
    long m_fontDefinition = -1;
    int m_docCodePage = kDefaultCodePage;
    std::string m_bytes;  // undecoded \'hh and 8-bit text bytes
    // The one code page that all bytes waiting in m_bytes share.
    int m_bytesCodePage = 0;
    std::string m_pending;  // decoded text not yet laid out
    std::string m_listText;
    char32_t m_highSurrogate = 0;
    long m_skip = 0;  // fallback characters still to skip after \uN
    // A list marker was read, but its paragraph has laid out no text yet.
    bool m_listPending = false;
    bool m_rowOpen = false;
    // An open cell implies an open row.
    bool m_cellOpen = false;
};

void CRtfParser::Parse() {
    while (m_at < m_rtf.size() && !m_out.IsFull()) {
        const char c = m_rtf[m_at];
        if (c == '{') {
            ++m_at;
            OpenGroup();
        } else if (c == '}') {
            ++m_at;
            if (m_groups.size() == 1 && m_overflow == 0) {
                break;  // the document's group ended
            }
            CloseGroup();
        } else if (c == '\\') {
            ++m_at;
            ReadControl();
        } else if (c == '\r' || c == '\n') {
            // Raw line ends only wrap the source and are not text.
            ++m_at;
        } else {
            ++m_at;
            if (c == '\t') {
                OnStructure("tab");
            } else {
                TextByte(static_cast<unsigned char>(c));
            }
        }
    }
    // Input may end without a closing brace or paragraph word, so the remaining text is laid out
    // here.
    Flush();
}

void CRtfParser::OpenGroup() {
    // Decoded bytes go to the top group's destination, so bytes read before the brace must be
    // decoded before the stack changes.
    FlushBytes();
    m_skip = 0;
    if (m_overflow > 0 || m_groups.size() >= size_t(m_options.maxDepth)) {
        // Beyond the depth limit no state is pushed. The count lets CloseGroup pair those closing
        // braces without popping a state that belongs to an outer group.
        ++m_overflow;
        return;
    }
    GroupState state = Top();
    state.destRoot = false;
    state.ignorable = false;
    state.aside = false;
    m_groups.push_back(state);
}

void CRtfParser::CloseGroup() {
    // The waiting bytes belong to the group that is closing, so they are decoded while it is still
    // on top.
    FlushBytes();
    m_skip = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    const GroupState closed = Top();
    if (closed.aside) {
        // Done before the pop, because Flush reads the table state of the top group.
        Flush();
        m_out.WordBreak();
    }
    m_groups.pop_back();
    // Groups nested inside the marker inherit its destination but are not its root, so only the
    // outer one decides. A marker made up solely of spaces, tabs and no-break spaces does not make
    // a list item.
    if (closed.destRoot && closed.dest == Dest::ListText) {
        // A bullet or number shows: the paragraph is a list item.
        m_listPending = m_listText.find_first_not_of(" \t\xC2\xA0") != std::string::npos;
        m_listText.clear();
    }
}

void CRtfParser::ReadControl() {
    if (m_at >= m_rtf.size()) {
        return;
    }
    const char c = m_rtf[m_at];
    // A non-letter after the backslash is a complete one-character symbol; a letter starts a word.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_at;
        OnSymbol(c);
        return;
    }
    ControlWord control;
    if (ReadWord(control)) {
        OnWord(control);
    }
}

bool CRtfParser::ReadWord(ControlWord& control) {
    const size_t start = m_at;
    while (m_at < m_rtf.size() && std::isalpha(static_cast<unsigned char>(m_rtf[m_at]))) {
        ++m_at;
    }
    control.word = m_rtf.substr(start, m_at - start);
    bool negative = false;
    if (m_at < m_rtf.size() && m_rtf[m_at] == '-') {
        negative = true;
        ++m_at;
    }
    int digits = 0;
    while (m_at < m_rtf.size() && std::isdigit(static_cast<unsigned char>(m_rtf[m_at]))) {
        // Digits past the tenth are consumed but do not change the number.
        if (digits++ < kMaxParamDigits) {
            control.param = control.param * 10 + (m_rtf[m_at] - '0');
        }
        control.hasParam = true;
        ++m_at;
    }
    if (negative) {
        control.param = -control.param;
    }
    if (m_at < m_rtf.size() && m_rtf[m_at] == ' ') {
        ++m_at;  // the delimiter belongs to the word
    }
    return control.word.size() <= kMaxWordLength;
}

void CRtfParser::OnSymbol(char symbol) {
    if (symbol == '\'') {
        const int value = HexPairValue(m_rtf, m_at);
        // Without two hex digits the position stays put, and what follows is read as ordinary
        // input.
        if (value < 0) {
            return;
        }
        const auto byte = static_cast<unsigned char>(value);
        m_at += 2;
        // A \'hh counts as a single fallback character although it takes four bytes in the source.
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        TextByte(byte);
        return;
    }
    m_skip = 0;
    switch (symbol) {
        case '*':
            // Takes effect only when a following word turns out to be an unknown destination.
            Top().ignorable = true;
            return;
        case '~':
            TextUtf8("\u00A0");
            return;
        case '_':
            TextUtf8("-");
            return;
        case '\\':
        case '{':
        case '}':
            // An escaped character goes in as a byte, so it is decoded in one run with its
            // neighbours.
            TextByte(static_cast<unsigned char>(symbol));
            return;
        case '\r':
        case '\n':
            // A backslash before a line end means the same as \par.
            OnStructure("par");
            return;
        default:
            return;  // "\-" optional hyphen, "\|", "\:" and the like add nothing
    }
}

void CRtfParser::OnWord(const ControlWord& control) {
    // Handled ahead of the destination checks because raw data may contain braces and backslashes,
    // which would upset the group stack even in skipped content. The length is cut to what is left
    // of the input.
    if (control.word == "bin") {
        FlushBytes();
        const size_t length = control.param > 0 ? size_t(control.param) : 0;
        m_at += std::min(length, m_rtf.size() - m_at);
        return;
    }
    // Must come before m_skip is cleared, as OnUnicode sets a new count. Other words end the
    // fallback.
    if (control.word == "u" && control.hasParam) {
        return OnUnicode(control.param);
    }
    m_skip = 0;
    // Destination words are checked even inside skipped content, before the returns below.
    if (OnDestination(control)) {
        return;
    }
    GroupState& state = Top();
    if (state.dest == Dest::FontTable) {
        return OnFontTable(control);
    }
    if (state.dest == Dest::Skip) {
        return;
    }
    const std::string_view word = control.word;
    if (word == "uc" && control.param >= 0) {
        // Stored in the group, so the closing brace brings back the outer count.
        state.uc = static_cast<int>(control.param);
    } else if (word == "ansicpg" && control.param > 0) {
        m_docCodePage = static_cast<int>(control.param);
    } else if (word == "mac") {
        m_docCodePage = 10000;
    } else if (word == "pc") {
        m_docCodePage = 437;
    } else if (word == "pca") {
        m_docCodePage = 850;
    } else if (word == "f") {
        const auto it = m_fontCodePages.find(control.param);
        // A font without a known code page gives 0, and TextByte then uses the document's.
        state.codePage = it == m_fontCodePages.end() ? 0 : it->second;
    } else if (word == "intbl") {
        state.inTable = true;
    } else if (word == "pard") {
        state.inTable = false;
    } else if (const char* text = SymbolText(word)) {
        TextUtf8(text);
    } else {
        OnStructure(word);
    }
}

// A destination word: sets what the current group's content is. True when handled.
bool CRtfParser::OnDestination(const ControlWord& control) {
    GroupState& state = Top();
    Dest dest;
    if (control.word == "fonttbl") {
        dest = Dest::FontTable;
    } else if (control.word == "listtext" || control.word == "pntext") {
        dest = Dest::ListText;
    } else if (IsSkippedDestination(control.word)) {
        dest = Dest::Skip;
    } else if (IsInlineTextDestination(control.word)) {
        // Clearing the mark keeps a later unknown word in this group from turning it into skipped
        // content. Returning false lets OnWord carry on with the word.
        state.ignorable = false;
        return false;
    } else if (IsAsideTextDestination(control.word)) {
        state.ignorable = false;
        OpenAside();
        return false;
    } else if (state.ignorable) {
        // "{\*\foo text}" is dropped, while "{\foo text}" keeps its text because an unmarked
        // unknown word counts as formatting.
        dest = Dest::Skip;
    } else {
        return false;
    }
    state.ignorable = false;
    // Bytes read so far belong to the old destination, so they are decoded before it changes.
    FlushBytes();
    // Outside document text only a change to Skip is allowed. A list marker inside a skipped group
    // therefore cannot turn output back on.
    if (state.dest == Dest::Text || dest == Dest::Skip) {
        state.dest = dest;
        state.destRoot = true;
    }
    return true;
}

// A footnote, comment, header or shape text: its words never run into the words
// before or after it ("word{\footnote note}" is two words).
void CRtfParser::OpenAside() {
    // One break per group is enough even if it carries several such words, and content that is not
    // document text needs none.
    if (Top().aside || Top().dest != Dest::Text) {
        return;
    }
    // The words before the aside must be laid out first, or the break would land ahead of them.
    Flush();
    m_out.WordBreak();
    Top().aside = true;
}

void CRtfParser::OnFontTable(const ControlWord& control) {
    if (control.word == "f") {
        m_fontDefinition = control.param;
    } else if (control.word == "fcharset" && m_fontDefinition >= 0) {
        if (const int codePage = CharsetCodePage(control.param)) {
            // emplace leaves an existing entry alone while \cpg below overwrites it, so an
            // explicit code page wins in either order. "\f1\fcharset204" maps font 1 to 1251.
            m_fontCodePages.emplace(m_fontDefinition, codePage);
        }
    } else if (control.word == "cpg" && m_fontDefinition >= 0 && control.param > 0) {
        m_fontCodePages[m_fontDefinition] = static_cast<int>(control.param);
    }
}

// Paragraph, line, tab and table structure. Unknown words are formatting: ignored.
bool CRtfParser::OnStructure(std::string_view word) {
    if (Top().dest != Dest::Text) {
        if (Top().dest == Dest::ListText && word == "tab") {
            // Collected only as blank space, so a lone tab does not count as a marker.
            m_listText += '\t';
        }
        return false;
    }
    if (word == "par" || word == "sect" || word == "page") {
        Flush();
        m_out.EndParagraph();
        // An empty list paragraph must not hand its bullet to the next one.
        m_listPending = false;
    } else if (word == "line" || word == "nestrow") {
        // Nested tables are flattened into the outer cell: their rows become lines and their cells
        // are parted by tabs.
        Flush();
        m_out.LineBreak();
    } else if (word == "tab" || word == "nestcell") {
        Flush();
        m_out.Tab();
    } else if (word == "cell") {
        Flush();
        // Opens a cell even when there was no text, so an empty cell still keeps its column.
        EnsureCell();
        m_out.EndCell();
        m_cellOpen = false;
    } else if (word == "row") {
        Flush();
        CloseRow();
    } else {
        return false;
    }
    return true;
}

void CRtfParser::OnUnicode(long value) {
    FlushBytes();
    m_skip = Top().uc;
    if (Top().dest == Dest::Skip || Top().dest == Dest::FontTable) {
        return;
    }
    // The number is a signed 16-bit value: -10179 becomes 55357, which is 0xD83D.
    char32_t unit = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
    std::string text;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The first half is only remembered; its fallback characters are skipped without touching
        // it.
        m_highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate) {
        // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        unit = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    m_highSurrogate = 0;
    AppendCodePoint(unit, text);
    TextUtf8(text);
}

void CRtfParser::TextByte(unsigned char byte) {
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Dest dest = Top().dest;
    if (dest == Dest::Skip || dest == Dest::FontTable) {
        return;
    }
    const int codePage = Top().codePage ? Top().codePage : m_docCodePage;
    // Bytes are gathered as long as the code page stays the same, so a double-byte character
    // written as \'82\'a0 under code page 932 is decoded as one character.
    if (!m_bytes.empty() && codePage != m_bytesCodePage) {
        FlushBytes();
    }
    m_bytesCodePage = codePage;
    m_bytes += static_cast<char>(byte);
}

void CRtfParser::TextUtf8(std::string_view text) {
    // Earlier bytes go first to keep the order of the text. FlushBytes calls back into this
    // method, but by then its buffer is empty.
    FlushBytes();
    const Dest dest = Top().dest;
    if (dest == Dest::ListText) {
        m_listText.append(text);
    }
    if (dest == Dest::Text) {
        m_pending.append(text);
    }
}

void CRtfParser::FlushBytes() {
    if (m_bytes.empty()) {
        return;
    }
    std::string text;
    ToUtf8(m_bytes.data(), m_bytes.size(), Charset(m_bytesCodePage), text);
    // Cleared before TextUtf8 is called, which would otherwise flush the same bytes again without
    // end.
    m_bytes.clear();
    // Ordinary text came in between, so a waiting first half can no longer be completed.
    m_highSurrogate = 0;
    TextUtf8(text);
}

// Lays out the pending text: opens the table cell it belongs to, or closes a table
// that the paragraph has left, and puts a pending list prefix first.
void CRtfParser::Flush() {
    FlushBytes();
    // With no text waiting, neither the table state nor a pending list prefix changes.
    if (m_pending.empty()) {
        return;
    }
    if (Top().inTable) {
        EnsureCell();
    } else if (m_rowOpen) {
        CloseRow();
    }
    // Comes after the cell is opened, so the prefix lands inside it.
    if (m_listPending) {
        m_out.AppendListPrefix();
        m_listPending = false;
    }
    m_out.Append(m_pending);
    m_pending.clear();
}

void CRtfParser::EnsureCell() {
    // The row has to be open before a cell can be.
    if (!m_rowOpen) {
        m_out.BeginRow();
        m_rowOpen = true;
    }
    if (!m_cellOpen) {
        m_out.BeginCell();
        m_cellOpen = true;
    }
}

// Ends the cell before its row and does nothing when neither is open, so Take can call it at any
// time.
void CRtfParser::CloseRow() {
    if (m_cellOpen) {
        m_out.EndCell();
    }
    if (m_rowOpen) {
        m_out.EndRow();
    }
    m_rowOpen = m_cellOpen = false;
}

std::string CRtfParser::Charset(int codePage) {
    // The charset name is looked up once per code page and then kept, since it is needed at each
    // decoding.
    auto it = m_charsets.find(codePage);
    if (it == m_charsets.end()) {
        it = m_charsets.emplace(codePage, CodePageCharset(codePage)).first;
    }
    return it->second;
}

}  // namespace

bool RtfToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    const size_t start = bytes.find_first_not_of(" \t\r\n");
    // Leading white space is accepted; anything else before "{\rtf" means the bytes are not RTF,
    // and utf8Text stays unchanged.
    if (start == std::string::npos || bytes.compare(start, 5, "{\\rtf") != 0) {
        return false;
    }
    // Starts behind the opening brace, which the parser's base group stands for. The parser keeps
    // only a view, so bytes must outlive it.
    CRtfParser parser(std::string_view(bytes).substr(start + 1), options);
    parser.Parse();
    utf8Text += parser.Take();
    return true;
}
