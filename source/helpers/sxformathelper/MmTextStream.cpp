// See MmTextStream.h.
#include "MmTextStream.h"

#include <algorithm>

#include "FormatText.h"

namespace {

// Turns a mind map fed in pieces into one text, either node lines or paragraph lines. Feed pushes
// a piece into the XML reader and drains the tokens it completes; text runs, start tags and end
// tags then update the stack of open elements and the queue of waiting paragraphs. The first
// matching node discards the paragraph side for good. Finish comes last: it settles what is still
// queued and, when the stream reader gave up, has the remainder parsed as a DOM below the elements
// still open.
constexpr QLatin1String kNode("node");
constexpr QLatin1String kParagraph("p");
constexpr QLatin1String kText("TEXT");
// The window of decoded text is trimmed once this much of it was read whole.
constexpr qint64 kWindowSlack = qint64(1) << 20;

// Character data the DOM reader keeps as a text node (it drops whitespace-only runs).
bool IsBlank(const QString& run) {
    // An empty run also counts as blank, so markup that follows other markup directly yields no
    // text.
    for (const QChar c : run) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r')) {
            return false;
        }
    }
    return true;
}

bool HasTextAttribute(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        // Without a colon indexOf gives -1, so mid(0) keeps the whole name; "a:TEXT" gives mid(2),
        // which is "TEXT".
        if (name.mid(name.indexOf(QLatin1Char(':')) + 1).contains(kText)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CMmTextStream::CMmTextStream(qint64 limit) : m_limit(limit) {
    // Prefixes are matched literally, as the DOM reader's queries match them.
    m_xml.setNamespaceProcessing(false);
}

bool CMmTextStream::Feed(const QString& piece) {
    if (m_full || m_refused) {
        return false;
    }
    m_window += piece;
    m_xml.addData(piece);
    ReadTokens();
    // Running out of input in mid-document is the normal state between pieces: the reader resumes
    // after the next addData, so this error must not count as a refusal here.
    if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        return true;
    }
    m_refused = m_xml.hasError();
    return !m_full && !m_refused && !m_xml.atEnd();
}

QString CMmTextStream::Finish(const QByteArray& rest) {
    if (!m_full && !m_refused && m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        m_refused = true;  // the map ends inside a token
    }
    if (m_refused) {
        ReadRefusedTail(rest);
    }
    if (m_nodes > 0) {
        return m_nodeText;
    }
    SettleParagraphs();
    return m_paragraphText;
}

void CMmTextStream::ReadTokens() {
    while (!m_full) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            return;
        }
        // An entity or a piece boundary can split character data into several tokens, so they are
        // joined until other markup comes. A CDATA section is a text of its own and ends the run
        // before it.
        if (token == QXmlStreamReader::Characters && !m_xml.isCDATA()) {
            m_run += m_xml.text();
        } else {
            CloseRun();
            if (token == QXmlStreamReader::StartElement) {
                OnStart();
            } else if (token == QXmlStreamReader::EndElement) {
                OnEnd();
            } else if (token == QXmlStreamReader::Characters) {
                OnText(m_xml.text().toString());
            }
        }
        // Moves only after a token was handled, so on a refusal it still marks where the refused
        // token begins.
        m_lastGood = m_xml.characterOffset();
        KeepWindow();
    }
}

void CMmTextStream::OnStart() {
    // Pushed before the checks below, so an element's depth counts itself: the root has depth 1,
    // and a size above 1 means that p has an element parent.
    m_open.append(m_xml.qualifiedName().toString());
    const QStringRef name = m_xml.qualifiedName();
    if (name == kNode && HasTextAttribute(m_xml.attributes())) {
        if (m_nodes++ == 0) {
            m_paragraphs.clear();
            m_paragraphText.clear();
        }
        Append(m_nodeText, m_xml.attributes().value(kText).toString());
        return;
    }
    if (name == kParagraph && m_open.size() > 1) {
        AddParagraph();
    }
}

void CMmTextStream::OnEnd() {
    // The closing element is still on m_open here, so its depth equals the size; removing it
    // earlier would settle the parent's paragraph instead.
    for (Paragraph& paragraph : m_paragraphs) {
        if (paragraph.depth == m_open.size()) {
            paragraph.done = true;  // a p without text gives an empty line
        }
    }
    SettleParagraphs();
    m_open.removeLast();
}

void CMmTextStream::OnText(const QString& value) {
    for (Paragraph& paragraph : m_paragraphs) {
        // Only text directly inside the p counts, and only the first: later runs find done set.
        if (paragraph.depth == m_open.size() && !paragraph.done) {
            paragraph.text = value;
            paragraph.done = true;
            m_pendingChars += value.size();
        }
    }
}

// Runs before the tag that ended the text is handled, while m_open still describes the element
// holding that text.
void CMmTextStream::CloseRun() {
    if (!IsBlank(m_run)) {
        OnText(m_run);
    }
    m_run.clear();
}

void CMmTextStream::Append(QString& text, const QString& value) {
    if (text.size() >= m_limit) {
        return;
    }
    AppendLine(text, value);
    if (text.size() < m_limit) {
        return;
    }
    // Cut at the limit, never between the halves of a surrogate pair.
    int cut = int(m_limit);
    // With a limit of 5 and a high surrogate at index 4, the cut moves to 4 and the whole pair is
    // dropped.
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    text.truncate(cut);
    // Only a full node text ends the reading. A full paragraph text does not, since a matching
    // node further on would still replace it.
    m_full = m_full || &text == &m_nodeText;
}

void CMmTextStream::AddParagraph() {
    // Counts the settled lines still queued as well, so a long-open outer p cannot let the queue
    // grow far past the limit.
    if (m_nodes == 0 && m_paragraphText.size() + m_pendingChars < m_limit) {
        m_paragraphs.push_back({int(m_open.size()), false, QString()});
    }
}

// Moves finished lines from the front and stops at the first unfinished one, which keeps document
// order. In <body><p><p>a</p>b</p></body> the inner "a" is done first but waits behind the outer
// p; once "b" is read, the lines come out as "b", then "a".
void CMmTextStream::SettleParagraphs() {
    size_t settled = 0;
    while (settled < m_paragraphs.size() && m_paragraphs[settled].done) {
        Append(m_paragraphText, m_paragraphs[settled].text);
        m_pendingChars -= m_paragraphs[settled].text.size();
        ++settled;
    }
    m_paragraphs.erase(m_paragraphs.begin(), m_paragraphs.begin() + long(settled));
}

void CMmTextStream::KeepWindow() {
    // Trimming only after more than 1 MiB was consumed avoids shifting the string for every token.
    // Both values must move together, because m_lastGood - m_windowStart is the index into
    // m_window.
    if (m_lastGood - m_windowStart > kWindowSlack) {
        m_window.remove(0, int(m_lastGood - m_windowStart));
        m_windowStart = m_lastGood;
    }
}

void CMmTextStream::ReadRefusedTail(const QByteArray& rest) {
    // The open elements wrap the rest, so its end tags still match.
    QByteArray bytes;
    for (const QString& name : m_open) {
        // The tags carry no attributes, so a wrapping node never matches the query below and nodes
        // already read are not taken twice.
        bytes += '<' + name.toUtf8() + '>';
    }
    bytes += m_window.mid(int(m_lastGood - m_windowStart)).toUtf8().left(int(kMaxTailBytes));
    // Wrappers and window may already exceed the cap; qMax then makes the share of rest zero.
    bytes += rest.left(int(qMax<qint64>(0, kMaxTailBytes - bytes.size())));
    m_window.clear();
    pugi::xml_document document;
    LoadXml(document, bytes, true);
    try {
        const pugi::xpath_node_set nodes =
            document.select_nodes("//node[attribute::*[contains(local-name(), 'TEXT')]]");
        for (const pugi::xpath_node& hit : nodes) {
            if (m_nodes++ == 0) {
                m_paragraphs.clear();
                m_paragraphText.clear();
            }
            Append(m_nodeText, QString::fromUtf8(hit.node().attribute("TEXT").value()));
        }
        if (m_nodes == 0) {
            TakeTailParagraphs(document);
        }
    } catch (const pugi::xpath_exception&) {
        // What was gathered before the query failed is kept.
    }
}

void CMmTextStream::TakeTailParagraphs(const pugi::xml_document& document) {
    // The wrappers stand for elements already read: a wrapping p gives only the
    // text its open p still waits for.
    std::vector<pugi::xml_node> wrappers;
    pugi::xml_node wrapper = document.first_child();
    // Each wrapper is the first child of the one before, so the element at depth d lands at index
    // d - 1. The walk ends early if the parser built fewer levels.
    for (int depth = 1; depth <= m_open.size() && wrapper; ++depth) {
        wrappers.push_back(wrapper);
        wrapper = wrapper.first_child();
    }
    for (Paragraph& paragraph : m_paragraphs) {
        if (!paragraph.done && size_t(paragraph.depth) <= wrappers.size()) {
            paragraph.text = NodeText(wrappers[size_t(paragraph.depth) - 1]);
        }
        // Set even for a p that found no text; otherwise it would block all lines queued behind
        // it.
        paragraph.done = true;
    }
    SettleParagraphs();
    for (const pugi::xpath_node& hit : document.select_nodes("//*/p")) {
        // The wrapping p elements were answered through m_paragraphs above, so taking them here
        // would repeat their lines.
        if (std::find(wrappers.begin(), wrappers.end(), hit.node()) == wrappers.end()) {
            Append(m_paragraphText, NodeText(hit.node()));
        }
    }
}
