// See MmReader.h.
#include "MmReader.h"

#include <QFile>
#include <QTextCodec>
#include <QTextDecoder>
#include <memory>

#include "MmTextStream.h"

namespace {

// Maps are decoded and parsed a piece at a time.
constexpr qint64 kPieceBytes = qint64(1) << 20;

// The next piece of the file, cut before its first NUL byte; reaching the NUL
// ends the map (atEnd becomes true).
QByteArray ReadPiece(QFile& file, qint64 size, bool& atEnd) {
    QByteArray bytes = file.read(size);
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
        atEnd = true;
    }
    atEnd = atEnd || bytes.isEmpty();
    return bytes;
}

}  // namespace

void extractMm(QString& text, const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForMib(106)->makeDecoder());
    CMmTextStream stream(limit);
    bool atEnd = false;
    bool wanted = true;
    while (wanted && !atEnd) {
        wanted = stream.Feed(decoder->toUnicode(ReadPiece(file, kPieceBytes, atEnd)));
    }
    bool restEnd = atEnd;
    const QByteArray rest = stream.WantsRest() && !atEnd
                                ? ReadPiece(file, CMmTextStream::kMaxTailBytes, restEnd)
                                : QByteArray();
    text += stream.Finish(rest);
}
