// Plain-text reading and the readability test (see PlainTextReader.h).
#include "PlainTextReader.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "TextCodecDetect.h"
#include "system/RegularFile.h"

namespace {

bool IsUnreadable(QChar c) {
    const ushort code = c.unicode();
    if (code < 4 || code > 255) {
        return false;
    }
    // What remains is mainly the control codes 4 to 8, 14 to 31 and 128 to 159.
    return !c.isPrint() && code != 0x7F && !(code >= 9 && code <= 13);
}

}  // namespace

CPlainTextReader::CPlainTextReader(const QString& localPath, qint64 fileSize)
    : m_localPath(localPath), m_fileSize(fileSize) {}

bool CPlainTextReader::IsReadableText(const QString& text, qint64 fileSize) {
    const int n = text.size();
    if (n == 0) {
        return false;
    }
    int i = 0;
    while (i < n && !IsUnreadable(text[i])) {
        ++i;
    }
    if (i == n) {
        return true;
    }
    // i is the first unreadable position, so any others lie after it. With n = 10, a first one at
    // 6 leaves 4 characters and passes; at 5 it leaves 5 and fails.
    if (n > 5 && n - i <= 4) {
        return true;
    }
    return i != 0 && fileSize <= 3;
}

bool CPlainTextReader::SniffText() const {
    QFile file;
    if (!OpenRegularFile(m_localPath, file)) {
        return false;
    }
    QTextCodec* codec = DetectTextCodec(file.read(kHeadBytes));
    // The codec guess moved the file position; without the seek, decoding would skip the head.
    if (codec == nullptr || !file.seek(0)) {
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec(codec);
    // A file of white space alone simplifies to empty text and counts as unreadable.
    return IsReadableText(stream.read(kSniffChars).simplified(), m_fileSize);
}

bool CPlainTextReader::ReadPlainText(QString& text) const {
    QFile file;
    if (!OpenRegularFile(m_localPath, file)) {
        return false;
    }
    QTextCodec* codec = DetectTextCodec(file.read(kHeadBytes));
    if (codec == nullptr) {
        // Unlike SniffText, an undecided guess falls back to the locale's codec instead of
        // failing.
        codec = QTextCodec::codecForLocale();
    }
    if (!file.seek(0)) {
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec(codec);
    QString read;
    for (;;) {
        read += stream.read(kPassChars);
        // Three full passes give 6291456 characters, one above the limit, so the loop ends there.
        if (read.isEmpty() || stream.atEnd() || read.size() > kMaxTextChars) {
            break;
        }
    }
    // Qt's UTF-16 codecs keep the byte-order mark as a character; it is not text.
    if (read.startsWith(QChar(QChar::ByteOrderMark))) {
        read.remove(0, 1);
    }
    // Assigned even when empty, so an empty file clears text and returns false.
    text = read;
    return !text.isEmpty();
}
