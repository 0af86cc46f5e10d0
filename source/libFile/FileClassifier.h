// Classifies one document by its suffix and, where the suffix leaves the question
// open, by its content: which extractor program it goes to, whether it is an image
// for OCR or plain text read directly, and whether it is a zip container. Answers
// that read the file are computed on first use and kept (each file is read at most
// once per question). Used by the one thread that handles the document.
//
// Routing beyond the bare suffix tables: every zip is recognised by its signature
// whatever its suffix; template and e-book suffixes (xlt, xltx, xltm, wpt, ett,
// the OpenDocument templates ott, ots, otp, otg, and epub, kepub, fb2) go to the
// office extractor, which reads them; an image suffix
// answers IsImage(false) only until a header check has settled the question.
//
// Nothing here decodes or parses a whole file: an image is recognised by its
// header (CImageHeader, a few small reads), and a structured document (a mind
// map) is told to be XML or JSON by the first character of its first kSniffBytes.
// The full parse is the extractor program's work, under its deadline; a 120 MiB
// mind map or a 1 MB image declaring a billion pixels costs this process nothing.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class CFileClassifier {
public:
    // Bytes looked at to tell XML from JSON: room for a byte-order mark and white
    // space before the first character of the content.
    static constexpr qint64 kSniffBytes = 4096;

    // localPath: the file read; suffix: lower-case, without the point; fileSize in bytes.
    CFileClassifier(const QString& localPath, const QString& suffix, qint64 fileSize);

    // Goes to the office extractor (office, web pages, mail, templates, e-books it reads).
    bool IsOfficeType() const;
    // Goes to the special-format extractor (PDF, OFD, mind maps, notes, programs).
    bool IsSpecialType() const;
    bool IsEbookType() const;
    // The file starts with a zip signature.
    bool IsZipContainer();
    // The file's content starts like XML: "<" is its first character that is no
    // white space (in UTF-8, or UTF-16/32 after a byte-order mark).
    bool IsXmlFile();
    // The file's content starts like JSON: "{" or "[".
    bool IsJsonFile();
    // An image suffix; with decodeCheck the header must also be an image's of a
    // known format and a positive size, whatever that size (a file that cannot be
    // opened counts as one). Without it, the header answer once known.
    bool IsImage(bool decodeCheck);
    // Read directly as text rather than by an extractor.
    bool IsPlainText();
    // Needs an extractor program (or OCR) for its text.
    bool NeedsExtractor();
    // Some route can give its text.
    bool IsParsable();

    // Every suffix a route is made for, lower-case without the point: the office
    // and special-format extractors' types, e-books, images, plain-text names and
    // source code, and the usual members of the families matched by prefix or
    // ending (htm…, mht…, azw…, …txt). For whoever must name the readable types
    // one by one (the index benchmark's rules); sorted, no duplicates.
    static QStringList ReadSuffixes();

private:
    bool HasImageHeader() const;
    // The first character of the content that is no white space; null when none.
    QChar FirstContentChar();
    bool IsExcludedFromPlainText();

    QString m_localPath;
    QString m_suffix;
    qint64 m_fileSize;
    std::optional<bool> m_zip;
    std::optional<QChar> m_firstContentChar;
    std::optional<bool> m_imageHeader;
    std::optional<bool> m_plainText;
    std::optional<bool> m_needsExtractor;
};
