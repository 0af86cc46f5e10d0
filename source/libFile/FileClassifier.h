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
// answers IsImage(false) only until a decode check has settled the question.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class CFileClassifier {
public:
    // Whole image files up to this size are decoded; of larger ones only the first
    // kImageHeadBytes.
    static constexpr qint64 kImageWholeBytes = 67108864;
    static constexpr qint64 kImageHeadBytes = 16777216;

    // localPath: the file read; suffix: lower-case, without the point; fileSize in bytes.
    CFileClassifier(const QString& localPath, const QString& suffix, qint64 fileSize);

    // Goes to the office extractor (office, web pages, mail, templates, e-books it reads).
    bool IsOfficeType() const;
    // Goes to the special-format extractor (PDF, OFD, mind maps, notes, programs).
    bool IsSpecialType() const;
    bool IsEbookType() const;
    // The file starts with a zip signature.
    bool IsZipContainer();
    // The file loads as XML (entities processed, white space kept).
    bool IsXmlFile();
    // The whole file parses as JSON.
    bool IsJsonFile();
    // An image suffix; with decodeCheck the bytes must also decode as an image (a file
    // that cannot be opened counts as one). Without it, the decode answer once known.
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
    bool DecodesAsImage() const;
    bool IsExcludedFromPlainText();

    QString m_localPath;
    QString m_suffix;
    qint64 m_fileSize;
    std::optional<bool> m_zip;
    std::optional<bool> m_xml;
    std::optional<bool> m_json;
    std::optional<bool> m_imageDecoded;
    std::optional<bool> m_plainText;
    std::optional<bool> m_needsExtractor;
};
