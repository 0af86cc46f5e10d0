// Writer and reader of the stored rule text; the format is described in
// IndexRuleXml.h.
#include "rules/IndexRuleXml.h"

#include <QByteArray>
#include <QHash>

namespace {

// The archive version of the texts we write; newer archives are refused.
constexpr int kArchiveVersion = 19;

// The version in the last line is the same number as kArchiveVersion. ReadHeader refuses anything
// above that constant, so if only this text were raised, the reader would reject what the writer
// stores.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!DOCTYPE boost_serialization>\n"
    "<boost_serialization signature=\"serialization::archive\" version=\"19\">\n";
// Starts with the space that separates it from the class_id attribute; FirstObjectTag supplies the
// closing quote of class_id.
const char kClassAttributes[] = " tracking_level=\"0\" version=\"0\">\n";

// Works on UTF-8 bytes: the five escaped characters are ASCII and cannot occur inside a multi-byte
// sequence. A single pass keeps the ampersands it writes from being escaped again, so "a&b"
// becomes "a&amp;b".
QByteArray EscapeText(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// "<name class_id="N" tracking_level="0" version="0">\n" after the given tabs.
QByteArray FirstObjectTag(int tabs, const char* name, int classId) {
    return QByteArray(tabs, '\t') + '<' + name + " class_id=\"" + QByteArray::number(classId) +
           '"' + kClassAttributes;
}

QByteArray PathItems(const QStringList& paths) {
    QByteArray out;
    for (int i = 0; i < paths.size(); ++i) {
        out += i == 0 ? FirstObjectTag(3, "item", 3) : QByteArray("\t\t\t<item>\n");
        out += "\t\t\t\t<stdString>" + EscapeText(paths.at(i).toUtf8()) + "</stdString>\n";
        out += "\t\t\t</item>\n";
    }
    return out;
}

// Reads the archive text from a UTF-8 buffer, element by element.
class CRuleXmlReader {
public:
    explicit CRuleXmlReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // Must succeed before ReadRule is called: both advance the same m_pos, and ReadRule expects it
    // just after the archive's start tag.
    bool ReadHeader();
    bool ReadRule(int& type, QStringList& paths);

private:
    using Attributes = QHash<QByteArray, QByteArray>;

    void SkipSpace();
    bool Expect(const char* literal);
    bool AtTag(const char* name);
    bool ReadStart(const char* name, Attributes* attributes = nullptr);
    bool ReadAttributes(Attributes* attributes);
    bool ReadEnd(const char* name);
    bool ReadText(QByteArray& out);
    bool ReadEntity(QByteArray& out);
    bool ReadValue(const char* name, QByteArray& out);
    bool ReadPaths(QStringList& paths);

    const QByteArray m_bytes;
    // The next unread byte. It only moves forward and is not restored after a failure, so a reader
    // that has returned false cannot be used for a second attempt.
    int m_pos = 0;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CRuleXmlReader::SkipSpace() {
    while (m_pos < m_bytes.size() && IsSpace(m_bytes.at(m_pos))) {
        ++m_pos;
    }
}

bool CRuleXmlReader::Expect(const char* literal) {
    const QByteArray text(literal);
    // Near the end of the buffer mid() returns fewer bytes, which then differ from the literal, so
    // no separate length check is needed. m_pos moves only on a match.
    if (m_bytes.mid(m_pos, text.size()) != text) {
        return false;
    }
    m_pos += text.size();
    return true;
}

// Whether the next element (after whitespace) is a start tag of this name.
bool CRuleXmlReader::AtTag(const char* name) {
    SkipSpace();
    const QByteArray open = QByteArray("<") + name;
    if (m_bytes.mid(m_pos, open.size()) != open) {
        return false;
    }
    const int after = m_pos + open.size();
    // The byte after the name must end it. Without this test AtTag("item") would accept
    // "<item_version>", where that byte is "_".
    return after < m_bytes.size() && (m_bytes.at(after) == '>' || IsSpace(m_bytes.at(after)));
}

bool CRuleXmlReader::ReadStart(const char* name, Attributes* attributes) {
    if (!AtTag(name)) {
        return false;
    }
    // Skips the "<" and the name that AtTag has matched but not consumed.
    m_pos += int(qstrlen(name)) + 1;
    return ReadAttributes(attributes);
}

// Reads name="value" pairs up to and including the tag's ">".
bool CRuleXmlReader::ReadAttributes(Attributes* attributes) {
    for (;;) {
        SkipSpace();
        if (m_pos >= m_bytes.size()) {
            return false;
        }
        if (m_bytes.at(m_pos) == '>') {
            ++m_pos;
            return true;
        }
        const int eq = m_bytes.indexOf('=', m_pos);
        if (eq < 0) {
            return false;
        }
        const QByteArray key = m_bytes.mid(m_pos, eq - m_pos).trimmed();
        m_pos = eq + 1;
        SkipSpace();
        if (m_pos >= m_bytes.size() || (m_bytes.at(m_pos) != '"' && m_bytes.at(m_pos) != '\'')) {
            return false;
        }
        // The value ends at the same kind of quote that opened it, so the other kind may occur
        // inside. Entities in attribute values are not decoded.
        const int close = m_bytes.indexOf(m_bytes.at(m_pos), m_pos + 1);
        // The search for "=" can run past the end of this tag. In "<item x>a="1"" the key would be
        // "x>a"; refusing "<" and ">" in keys stops it from swallowing the text that follows.
        if (key.isEmpty() || key.contains('>') || key.contains('<') || close < 0) {
            return false;
        }
        if (attributes != nullptr) {
            attributes->insert(key, m_bytes.mid(m_pos + 1, close - m_pos - 1));
        }
        m_pos = close + 1;
    }
}

bool CRuleXmlReader::ReadEnd(const char* name) {
    SkipSpace();
    if (!Expect("</") || !Expect(name)) {
        return false;
    }
    SkipSpace();
    return Expect(">");
}

// The text up to the next "<", entities decoded.
bool CRuleXmlReader::ReadText(QByteArray& out) {
    out.clear();
    while (m_pos < m_bytes.size() && m_bytes.at(m_pos) != '<') {
        if (m_bytes.at(m_pos) != '&') {
            out += m_bytes.at(m_pos++);
        } else if (!ReadEntity(out)) {
            return false;
        }
    }
    // Text has to be ended by a "<". Running out of input is a failure, so a text cut off in the
    // middle of a path does not yield a shortened path.
    return m_pos < m_bytes.size();
}

bool CRuleXmlReader::ReadEntity(QByteArray& out) {
    static const QHash<QByteArray, char> kNamed = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    // The search is not limited to the current text. With a bare "&" it may find a semicolon much
    // further on, but the name in between is then unknown and the read fails.
    const int semicolon = m_bytes.indexOf(';', m_pos);
    if (semicolon < 0) {
        return false;
    }
    const QByteArray name = m_bytes.mid(m_pos + 1, semicolon - m_pos - 1);
    m_pos = semicolon + 1;
    if (kNamed.contains(name)) {
        out += kNamed.value(name);
        return true;
    }
    if (!name.startsWith('#')) {
        return false;
    }
    bool ok = false;
    // "#x41" is read from its third character as hexadecimal and "#65" from its second as decimal;
    // both give 65, the letter A. A capital "#X41" fails the decimal conversion and is refused.
    const uint code = name.startsWith("#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
    // Zero, the surrogate range and values above 0x10FFFF are not accepted as characters.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return false;
    }
    const char32_t unit = code;
    // One code point can become several bytes: "&#233;" appends C3 A9.
    out += QString::fromUcs4(&unit, 1).toUtf8();
    return true;
}

bool CRuleXmlReader::ReadValue(const char* name, QByteArray& out) {
    // No whitespace is skipped between the start tag and the text, so leading and trailing spaces
    // of a path survive. Numbers are trimmed by the callers instead.
    return ReadStart(name) && ReadText(out) && ReadEnd(name);
}

bool CRuleXmlReader::ReadHeader() {
    SkipSpace();
    if (!Expect("<?xml") || m_pos >= m_bytes.size() || !IsSpace(m_bytes.at(m_pos))) {
        return false;
    }
    // The content of the declaration is skipped unread. A different encoding named there has no
    // effect, as the buffer is always UTF-8.
    const int declEnd = m_bytes.indexOf("?>", m_pos);
    if (declEnd < 0) {
        return false;
    }
    m_pos = declEnd + 2;
    SkipSpace();
    if (!Expect("<!DOCTYPE")) {
        return false;
    }
    SkipSpace();
    if (!Expect("boost_serialization")) {
        return false;
    }
    SkipSpace();
    Attributes attributes;
    // The doctype must close right after its name, so one with an internal subset is refused.
    if (!Expect(">") || !ReadStart("boost_serialization", &attributes)) {
        return false;
    }
    bool ok = false;
    // A missing version attribute gives an empty value, which fails the conversion and leaves ok
    // false.
    const int version = attributes.value("version").toInt(&ok);
    return attributes.value("signature") == "serialization::archive" && ok && version >= 0 &&
           version <= kArchiveVersion;
}

// Appends to paths as it goes, so after a failure the list may hold the items read up to then.
bool CRuleXmlReader::ReadPaths(QStringList& paths) {
    QByteArray text;
    if (!ReadStart("stdList") || !ReadValue("count", text)) {
        return false;
    }
    bool ok = false;
    const uint count = text.trimmed().toUInt(&ok);
    if (!ok || (AtTag("item_version") && !ReadValue("item_version", text))) {
        return false;
    }
    // The stored count must match the items exactly: with too few, ReadStart("item") fails; with
    // too many, ReadEnd("stdList") does. Nothing is reserved from count, so an overly large number
    // just ends at the first missing item.
    for (uint i = 0; i < count; ++i) {
        if (!ReadStart("item") || !ReadValue("stdString", text) || !ReadEnd("item")) {
            return false;
        }
        paths.append(QString::fromUtf8(text));
    }
    return ReadEnd("stdList");
}

bool CRuleXmlReader::ReadRule(int& type, QStringList& paths) {
    QByteArray text;
    if (!ReadStart("dataObj") || !ReadValue("m_ruleType", text)) {
        return false;
    }
    bool ok = false;
    // Any integer passes here; whether it is a known rule type is left to the caller.
    type = text.trimmed().toInt(&ok);
    if (!ok || !ReadStart("m_qslPaths") || !ReadPaths(paths)) {
        return false;
    }
    return ReadEnd("m_qslPaths") && ReadEnd("dataObj");
}

}  // namespace

QString WriteIndexRuleXml(int type, const QStringList& paths) {
    QByteArray out(kHeader);
    // The class ids 0 to 3 follow the order in which the kinds of object first appear: dataObj,
    // m_qslPaths, stdList, item. PathItems writes the last one.
    out += FirstObjectTag(0, "dataObj", 0);
    out += "\t<m_ruleType>" + QByteArray::number(type) + "</m_ruleType>\n";
    out += FirstObjectTag(1, "m_qslPaths", 1);
    out += FirstObjectTag(2, "stdList", 2);
    out += "\t\t\t<count>" + QByteArray::number(paths.size()) + "</count>\n";
    out += "\t\t\t<item_version>0</item_version>\n";
    out += PathItems(paths);
    out += "\t\t</stdList>\n\t</m_qslPaths>\n</dataObj>\n</boost_serialization>\n";
    return QString::fromUtf8(out);
}

bool ReadIndexRuleXml(const QString& text, int& type, QStringList& paths) {
    CRuleXmlReader reader(text.toUtf8());
    // Read into locals first, because ReadRule may have set the type and some paths before it
    // fails. With a count of 3 and two items, readPaths holds two entries that must not reach the
    // caller.
    int readType = 0;
    QStringList readPaths;
    if (!reader.ReadHeader() || !reader.ReadRule(readType, readPaths)) {
        return false;
    }
    type = readType;
    paths = readPaths;
    return true;
}
