// Reads one plain-text file into text: guesses its codec from the first 16 KiB
// (DetectTextCodec), decodes it with Qt's codecs, and judges whether decoded bytes
// read as text at all. Used for plain-text documents, for the retry of documents
// an extractor gave nothing for, and as the content test of files whose suffix
// says nothing. Holds only the file's path and size; one thread at a time.
#pragma once

#include <QString>
#include <QtGlobal>

class CPlainTextReader {
public:
    // Bytes read for the codec guess.
    static constexpr int kHeadBytes = 16384;
    // Characters decoded by the content test.
    static constexpr int kSniffChars = 524288;
    // The reader decodes in passes of this many characters and stops once the text
    // holds more than kMaxTextChars (so a text keeps at most one extra pass).
    static constexpr int kPassChars = 2097152;
    static constexpr int kMaxTextChars = 6291455;

    // localPath: the file read; fileSize: its size in bytes (the readability rule
    // treats files of at most 3 bytes apart).
    CPlainTextReader(const QString& localPath, qint64 fileSize);

    // True when the file's first 512 Ki characters, white space simplified, read as
    // text; false when it cannot be opened or decoded.
    bool SniffText() const;
    // Replaces text with the decoded file, exactly as decoded (less a leading
    // byte-order mark); true when it is not empty. False, text untouched, when
    // the file cannot be opened.
    bool ReadPlainText(QString& text) const;
    // False for empty text, and for text with a non-printable Latin-1 character
    // other than DEL and tab..CR at its start or in its body; characters below 4
    // and above 255 never count, nor one in the last four of a text of more than 5.
    // In a file of at most 3 bytes any such character but the first is accepted.
    static bool IsReadableText(const QString& text, qint64 fileSize);

private:
    QString m_localPath;
    qint64 m_fileSize;
};
