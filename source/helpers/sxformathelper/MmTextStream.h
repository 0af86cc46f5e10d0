// Gathers the text of a .mm mind map while reading it as a stream, so a map of any
// size costs a bounded amount of memory and the read ends once the text is full:
//   - the TEXT attribute of every element named node that has an attribute whose
//     local name contains TEXT (TEXT, LOCALIZED_TEXT), one per line;
//   - until the first such node, the first text of every p element that has an
//     element parent (rich-text nodes), one per line; used only when the map has
//     no such node.
// Each text stops at the limit (UTF-16 code units). The stream reader resolves no
// external entity and caps what an internal entity may expand to. Where it refuses
// XML that a lenient DOM reader accepts (damage, a second root element, an
// undeclared entity or prefix), the rest of the map from the refused token on, up
// to kMaxTailBytes, is read by pugixml below the elements still open, so damaged
// maps give what they gave before. One object per map; one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtGlobal>
#include <pugixml.hpp>
#include <vector>

class CMmTextStream {
public:
    // The refused rest of a map is parsed whole: a few megabytes keep its DOM small.
    static constexpr qint64 kMaxTailBytes = qint64(4) << 20;

    explicit CMmTextStream(qint64 limit);

    // Adds the next decoded piece of the map; false once no more is needed (the
    // node text is full, or the rest was handed to pugixml).
    bool Feed(const QString& piece);
    // Call once after the last piece with what follows it (up to kMaxTailBytes, when
    // the stream still wants it); returns the map's text.
    QString Finish(const QByteArray& rest);
    // Whether Finish needs the bytes after the last piece fed.
    bool WantsRest() const { return m_refused; }

private:
    void ReadTokens();
    void OnStart();
    void OnEnd();
    void OnText(const QString& value);
    void CloseRun();
    void Append(QString& text, const QString& value);
    void AddParagraph();
    void SettleParagraphs();
    void ReadRefusedTail(const QByteArray& rest);
    void TakeTailParagraphs(const pugi::xml_document& document);
    void KeepWindow();

    qint64 m_limit;
    QXmlStreamReader m_xml;
    QString m_nodeText;
    QString m_paragraphText;
    qint64 m_nodes = 0;
    bool m_full = false;
    bool m_refused = false;
    // Qualified names of the open elements.
    QStringList m_open;
    // The p elements' lines in document order from the first one still open and
    // waiting for its text; a line goes to m_paragraphText once all before it have.
    struct Paragraph {
        int depth;
        bool done;
        QString text;
    };
    std::vector<Paragraph> m_paragraphs;
    // Characters held by the settled lines that still wait in m_paragraphs.
    qint64 m_pendingChars = 0;
    // Character data since the last markup (a text node of the DOM reader).
    QString m_run;
    // The decoded map from m_windowStart on, kept from the last whole token.
    QString m_window;
    qint64 m_windowStart = 0;
    qint64 m_lastGood = 0;
};
