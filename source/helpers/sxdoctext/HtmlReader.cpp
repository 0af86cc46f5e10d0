// HTML text scanner of the office-text layer (see HtmlReader.h). One call, one thread.
#include "HtmlReader.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Charset.h"
#include "TextBuilder.h"

using namespace officetext;

namespace {

// A page is first converted to UTF-8, then scanned once, with runs of text and tags handled in
// turn. Text decodes entities and collapses white space, while Tag skips markup and passes tag
// names to OnTag, which breaks lines or hands table tags to OnTable. These share the line-start
// and pending-space flags, so white space collapses correctly even across inline tags. Walk has to
// run before Take, which closes the tables still open and hands over the text. Broken markup is
// tolerated: unclosed cells, rows and tables are closed when something else requires it.
constexpr size_t kMetaScanBytes = 8192;  // where a page declares its charset
constexpr size_t kMaxEntityLength = 32;

std::string Lower(std::string_view s) {
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The charset named after "charset=" in `text`, or empty.
std::string CharsetAfter(std::string_view text, size_t at) {
    // `at` is where "charset=" was found, so the 8 characters are known to be there.
    at += 8;  // "charset="
    while (at < text.size() && (IsSpace(text[at]) || text[at] == '"' || text[at] == '\'')) {
        ++at;
    }
    size_t end = at;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
            text[end] == '_' || text[end] == ':' || text[end] == '.')) {
        ++end;
    }
    return std::string(text.substr(at, end - at));
}

// Finds both forms of declaration, the charset attribute and the one inside a content attribute,
// because it looks for "charset=" anywhere within the tag. The name comes back in lower case.
std::string MetaCharset(const std::string& bytes) {
    const std::string head = Lower(std::string_view(bytes).substr(0, kMetaScanBytes));
    for (size_t meta = head.find("<meta"); meta != std::string::npos;
         meta = head.find("<meta", meta + 5)) {
        const size_t end = head.find('>', meta);
        const size_t charset = head.find("charset=", meta);
        // A match beyond the closing '>' belongs to other markup, so the search goes on with the
        // next meta tag.
        if (charset != std::string::npos && (end == std::string::npos || charset < end)) {
            return CharsetAfter(head, charset);
        }
    }
    return std::string();
}

// The page as UTF-8, by the order of precedence in HtmlReader.h.
std::string DecodePage(const std::string& bytes, const std::string& containerCharset) {
    std::string text;
    const auto starts = [&bytes](const char* bom) { return bytes.rfind(bom, 0) == 0; };
    if (starts("\xEF\xBB\xBF") && ToUtf8(bytes.data() + 3, bytes.size() - 3, "UTF-8", text)) {
        return text;  // converted all the same: bad sequences become U+FFFD
    }
    if (starts("\xFF\xFE") && ToUtf8(bytes.data() + 2, bytes.size() - 2, "UTF-16LE", text)) {
        return text;
    }
    if (starts("\xFE\xFF") && ToUtf8(bytes.data() + 2, bytes.size() - 2, "UTF-16BE", text)) {
        return text;
    }
    // The charset given by the container, such as a mail part's header, goes before the page's own
    // declaration. An empty name skips its step.
    for (const std::string& charset : {containerCharset, MetaCharset(bytes)}) {
        if (!charset.empty() && ToUtf8(bytes.data(), bytes.size(), charset, text)) {
            return text;
        }
        // Whatever a failed conversion left behind must not stand in front of the next result.
        text.clear();
    }
    ToUtf8(bytes.data(), bytes.size(), DetectCharset(bytes.data(), bytes.size()), text);
    return text;
}

// Gives 0 for an unknown name. Case matters: "dagger" and "Dagger" are different characters.
char32_t NamedEntity(const std::string& name) {
    static const char* const kLatin1[] = {
        "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
        "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
        "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
        "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
        "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
        "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
        "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
        "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
        "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
        "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    static const std::unordered_map<std::string, char32_t> kNames = [] {
        std::unordered_map<std::string, char32_t> names = {
            {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
            {"apos", '\''},     {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},
            {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},
            {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"bull", 0x2022},   {"euro", 0x20AC},
            {"trade", 0x2122},  {"dagger", 0x2020}, {"Dagger", 0x2021}, {"permil", 0x2030},
            {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"ensp", 0x2002},   {"emsp", 0x2003},
            {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"larr", 0x2190},
            {"rarr", 0x2192},   {"uarr", 0x2191},   {"darr", 0x2193},   {"harr", 0x2194},
            {"OElig", 0x0152},  {"oelig", 0x0153},  {"Scaron", 0x0160}, {"scaron", 0x0161},
            {"Yuml", 0x0178},   {"fnof", 0x0192},   {"circ", 0x02C6},   {"tilde", 0x02DC},
            {"minus", 0x2212},  {"infin", 0x221E},  {"ne", 0x2260},     {"le", 0x2264},
            {"ge", 0x2265}};
        for (size_t i = 0; i < sizeof kLatin1 / sizeof *kLatin1; ++i) {
            // The list is in code point order from 0xA0 without gaps, so the index gives the
            // character: "copy" is at 9, hence 0xA9. An entry inserted or left out would shift all
            // that follow.
            names[kLatin1[i]] = 0xA0 + i;
        }
        return names;
    }();
    const auto it = kNames.find(name);
    return it == kNames.end() ? 0 : it->second;
}

// Numeric references 0x80..0x9F name windows-1252 characters, as browsers read them.
char32_t NumericEntity(char32_t value) {
    static const char16_t kCp1252[32] = {
        0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    if (value >= 0x80 && value < 0xA0) {
        // Reference 147 is 0x93, index 19, which gives the left double quotation mark 0x201C.
        return kCp1252[value - 0x80];
    }
    if (value == 0 || value > 0x10FFFF) {
        return 0xFFFD;
    }
    return value;
}

// Decodes the entity at text[at] ('&'); appends it and returns the length consumed,
// or 0 when it is no entity (the '&' is then literal).
size_t DecodeEntity(std::string_view text, size_t at, std::string& out) {
    size_t end = at + 1;
    const bool numeric = end < text.size() && text[end] == '#';
    const bool hex =
        numeric && end + 1 < text.size() && (text[end + 1] == 'x' || text[end + 1] == 'X');
    // Steps over "#" or "#x", so that nameStart is at the first digit, or at the first letter of a
    // name.
    end += numeric ? (hex ? 2 : 1) : 0;
    const size_t nameStart = end;
    while (end < text.size() && end - nameStart < kMaxEntityLength &&
           (hex       ? std::isxdigit(static_cast<unsigned char>(text[end]))
            : numeric ? std::isdigit(static_cast<unsigned char>(text[end]))
                      : std::isalnum(static_cast<unsigned char>(text[end])))) {
        ++end;
    }
    // Covers a bare '&' as well as "&#" and "&#x" without digits.
    if (end == nameStart) {
        return 0;
    }
    const std::string name(text.substr(nameStart, end - nameStart));
    char32_t c = 0;
    if (numeric) {
        // Up to 8 digits fit an unsigned long in either base, so stoul cannot throw. Longer
        // numbers become 0x110000, just above the Unicode range, which NumericEntity turns into
        // U+FFFD.
        const unsigned long value =
            name.size() > 8 ? 0x110000 : std::stoul(name, nullptr, hex ? 16 : 10);
        c = NumericEntity(static_cast<char32_t>(std::min<unsigned long>(value, 0x110000)));
    } else {
        c = NamedEntity(name);
    }
    // Only an unknown name gets here with 0, as NumericEntity replaces zero itself.
    if (c == 0) {
        return 0;
    }
    // The semicolon is optional: "&eacute;" consumes 8 characters, and "&eacute" before a space
    // consumes 7.
    if (end < text.size() && text[end] == ';') {
        ++end;
    }
    AppendCodePoint(c == 0xA0 ? U' ' : c, out);  // a no-break space separates words too
    return end - at;
}

// What has been begun in the text builder for one table and still has to be ended.
struct TableState {
    bool rowOpen = false;
    bool cellOpen = false;
};

class CHtmlWalker {
public:
    CHtmlWalker(std::string_view page, const OfficeTextOptions& options)
        : m_page(page), m_options(options), m_out(options) {}
    void Walk();
    std::string Take() {
        // Tables can be left open by a page without closing tags, or by Walk stopping early on a
        // full answer.
        while (!m_tables.empty()) {
            CloseTable();
        }
        return m_out.Take();
    }

private:
    size_t Tag(size_t at);
    size_t SkipRawText(size_t at, const std::string& name);
    void OnTag(const std::string& name, bool closing);
    void OnTable(const std::string& name, bool closing);
    void Text(std::string_view text);
    void Break();
    void CloseRow();
    void CloseTable();

    // A view, so the decoded page must outlive the walker, as must the options.
    std::string_view m_page;
    const OfficeTextOptions& m_options;
    CTextBuilder m_out;
    // Open tables, innermost last.
    std::vector<TableState> m_tables;
    // Open tables nested deeper than maxDepth. They are counted so that their closing tags do not
    // close a table that is on the stack.
    size_t m_tableOverflow = 0;
    // Nesting depth of elements that keep white space; 0 means it is collapsed.
    int m_pre = 0;
    bool m_inHead = false;
    bool m_inTitle = false;
    bool m_lineStart = true;
    // White space was read but not written. It becomes one space when more text follows on the
    // line, and is dropped at a break.
    bool m_spacePending = false;
};

void CHtmlWalker::Walk() {
    size_t at = 0;
    while (at < m_page.size() && !m_out.IsFull()) {
        const size_t lt = m_page.find('<', at);
        const size_t textEnd = lt == std::string_view::npos ? m_page.size() : lt;
        if (textEnd > at) {
            Text(m_page.substr(at, textEnd - at));
        }
        if (lt == std::string_view::npos) {
            return;
        }
        // Tag returns a position beyond lt in each of its cases, which is what moves the loop
        // forward.
        at = Tag(lt);
    }
}

// Reads the markup at `at` ('<'); returns where the text goes on.
size_t CHtmlWalker::Tag(size_t at) {
    const std::string_view rest = m_page.substr(at);
    if (rest.rfind("<!--", 0) == 0) {
        const size_t end = m_page.find("-->", at + 4);
        // An unclosed comment takes the rest of the page with it.
        return end == std::string_view::npos ? m_page.size() : end + 3;
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    const size_t nameAt = at + (closing ? 2 : 1);
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
        const size_t end = m_page.find('>', at);
        return end == std::string_view::npos ? m_page.size() : end + 1;
    }
    // A '<' without a letter after it is plain text, as in "a < b". Just that character is
    // consumed, and the space before it is still pending from the previous Text call.
    if (nameAt >= m_page.size() || !std::isalpha(static_cast<unsigned char>(m_page[nameAt]))) {
        Text("<");
        return at + 1;
    }
    size_t end = nameAt;
    while (end < m_page.size() && (std::isalnum(static_cast<unsigned char>(m_page[end])) ||
                                   m_page[end] == ':' || m_page[end] == '-')) {
        ++end;
    }
    const std::string name = Lower(m_page.substr(nameAt, end - nameAt));
    // Skip the attributes, minding quoted values that may hold '>'.
    char quote = 0;
    // In a tag like <a title="x > y"> the first '>' is inside quotes and does not end the tag.
    for (; end < m_page.size(); ++end) {
        const char c = m_page[end];
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        }
    }
    end = std::min(end + 1, m_page.size());
    // The content of these elements is not page text, and a script may hold '<' that must not be
    // read as tags.
    if (!closing && (name == "script" || name == "style" || name == "template")) {
        return SkipRawText(end, name);
    }
    OnTag(name, closing);
    return end;
}

size_t CHtmlWalker::SkipRawText(size_t at, const std::string& name) {
    const std::string closing = "</" + name;
    for (size_t lt = m_page.find("</", at); lt != std::string_view::npos;
         lt = m_page.find("</", lt + 2)) {
        // Compared in lower case, so </SCRIPT> ends a <script>. When no closing tag is found, the
        // rest of the page is skipped.
        if (Lower(m_page.substr(lt, closing.size())) == closing) {
            const size_t end = m_page.find('>', lt);
            return end == std::string_view::npos ? m_page.size() : end + 1;
        }
    }
    return m_page.size();
}

void CHtmlWalker::OnTag(const std::string& name, bool closing) {
    static const std::unordered_set<std::string> kBlocks = {
        "p",       "div",    "h1",       "h2",      "h3",     "h4",         "h5",     "h6",
        "ul",      "ol",     "dl",       "dt",      "dd",     "blockquote", "pre",    "section",
        "article", "header", "footer",   "nav",     "aside",  "main",       "figure", "figcaption",
        "address", "form",   "fieldset", "hr",      "center", "caption",    "body",   "html",
        "title",   "legend", "details",  "summary", "option"};
    if (name == "head" || name == "body") {
        // Either body tag also ends the head, so a page without </head> does not lose its text.
        m_inHead = name == "head" && !closing;
    } else if (name == "title") {
        m_inTitle = !closing;
    } else if (name == "pre" || name == "listing" || name == "textarea") {
        // The lower bound keeps a stray </pre> from making the depth negative, which Text would
        // treat as being inside one.
        m_pre = std::max(0, m_pre + (closing ? -1 : 1));
    }
    if (name == "table" || name == "tr" || name == "td" || name == "th") {
        OnTable(name, closing);
    } else if (name == "br" && !closing) {
        m_out.LineBreak();
        m_lineStart = true;
        m_spacePending = false;
    } else if (name == "li" && !closing) {
        Break();
        // m_lineStart is still true after the prefix, so white space at the start of the item is
        // dropped.
        m_out.AppendListPrefix();
    } else if (kBlocks.count(name) || name == "li") {
        Break();
    }
}

void CHtmlWalker::OnTable(const std::string& name, bool closing) {
    if (name == "table") {
        if (!closing) {
            Break();
            if (m_tables.size() < size_t(m_options.maxDepth)) {
                m_tables.emplace_back();
            } else {
                ++m_tableOverflow;
            }
        } else if (m_tableOverflow > 0) {
            // The innermost tables are the uncounted ones, so a closing tag is charged to them
            // first.
            --m_tableOverflow;
        } else if (!m_tables.empty()) {
            CloseTable();
        }
        return;
    }
    // Cells of a table nested too deep also end here, and their text flows into the enclosing
    // cell.
    if (m_tables.empty() || m_tableOverflow > 0) {
        return;  // a cell outside a table: text flows on
    }
    TableState& table = m_tables.back();
    // Drops white space at the end of a cell and between the tags of cells and rows.
    m_spacePending = false;
    if (name == "tr") {
        // Also ends a previous row that had no </tr>. The stack itself is not changed, so `table`
        // stays valid.
        CloseRow();
        if (!closing) {
            m_out.BeginRow();
            table.rowOpen = true;
        }
        return;
    }
    // A new cell ends the one before it, as </td> may be left out.
    if (table.cellOpen) {
        m_out.EndCell();
    }
    table.cellOpen = false;
    if (closing) {
        return;
    }
    // A cell without a <tr> before it starts a row of its own.
    if (!table.rowOpen) {
        m_out.BeginRow();
        table.rowOpen = true;
    }
    m_out.BeginCell();
    table.cellOpen = true;
    m_lineStart = true;
}

void CHtmlWalker::CloseRow() {
    if (m_tables.empty()) {
        return;
    }
    TableState& table = m_tables.back();
    if (table.cellOpen) {
        m_out.EndCell();
    }
    if (table.rowOpen) {
        m_out.EndRow();
    }
    // Resets the flags of the innermost table, so a second call in a row ends nothing twice.
    table = TableState();
    m_lineStart = true;
    m_spacePending = false;
}

void CHtmlWalker::CloseTable() {
    // The stack must not be empty here, as pop_back requires an element; both callers check that.
    CloseRow();
    m_tables.pop_back();
}

void CHtmlWalker::Break() {
    m_out.EndLineIfOpen();
    m_lineStart = true;
    m_spacePending = false;
}

// Character data: entities decoded, white space collapsed outside <pre>.
void CHtmlWalker::Text(std::string_view text) {
    // Text in the head, apart from the title, is dropped before it can touch the spacing flags.
    if (m_inHead && !m_inTitle) {
        return;
    }
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!m_pre && IsSpace(c)) {
            // White space at the start of a line leaves nothing pending. Elsewhere a run sets the
            // same flag again, so "a", two spaces, a line end and "b" give "a b".
            m_spacePending = !m_lineStart;
            ++i;
            continue;
        }
        if (m_pre && (c == '\n' || c == '\r')) {
            // Text gathered so far has to go out before the line break to keep its order.
            m_out.Append(out);
            out.clear();
            // A '\r' is dropped without a break, so "\r\n" gives a single one.
            if (c == '\n') {
                m_out.LineBreak();
            }
            m_lineStart = true;
            ++i;
            continue;
        }
        if (m_spacePending) {
            out += ' ';
        }
        m_spacePending = m_lineStart = false;
        if (c == '&') {
            const size_t used = DecodeEntity(text, i, out);
            if (used == 0) {
                // Nothing was appended for a non-entity, so the '&' is written as it is and the
                // scan goes on with the next character.
                out += '&';
            }
            i += used ? used : 1;
            continue;
        }
        out += c;
        ++i;
    }
    m_out.Append(out);
}

}  // namespace

bool HtmlToTextWithCharset(const std::string& bytes, const std::string& charset,
                           const OfficeTextOptions& options, std::string& utf8Text) {
    if (bytes.empty()) {
        return false;
    }
    // The walker keeps a view of this string, so it needs a name and must live until Take has
    // returned.
    const std::string page = DecodePage(bytes, charset);
    CHtmlWalker walker(page, options);
    walker.Walk();
    utf8Text += walker.Take();
    // A page without visible text still succeeds; false is given for empty input.
    return true;
}

bool HtmlToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    // An empty charset makes DecodePage skip the container step and go by byte-order mark,
    // declaration or detection.
    return HtmlToTextWithCharset(bytes, std::string(), options, utf8Text);
}
