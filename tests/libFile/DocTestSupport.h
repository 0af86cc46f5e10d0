// Fixtures for the document text access tests: documents written in the test's
// data root, small real images and zips, text in many encodings, the stand-in
// helper programs built beside the tests (fakes/), and checks that no extraction
// segment is left behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace doctest {

// Writes bytes to <test root>/docs/<name>; returns the path.
QString WriteDoc(const QString& name, const QByteArray& bytes);

// Sample sentences long enough for a codec guess: Chinese, Japanese, French.
extern const QString kChinese;
extern const QString kJapanese;
extern const QString kFrench;

// text in the named codec (QTextCodec names: "UTF-16LE", "GB18030", ...).
QByteArray Encode(const char* codec, const QString& text);

// A text file in one encoding, and the text a reader must find in it.
struct EncodedText {
    const char* name;
    QByteArray bytes;
    QString text;
};

// The samples in UTF-8 (with and without BOM), UTF-16 of both byte orders (with
// and without BOM), GB18030, Shift_JIS and ISO-8859-1, each named *.txt.
std::vector<EncodedText> EncodedTexts();

// A real, uncompressed 24-bit BMP image of width x height pixels.
QByteArray Bmp(int width, int height);

// A zip at <test root>/docs/<name> holding one member with content (zip command).
QString MakeZip(const QString& name, const QByteArray& content);
// A zip at <test root>/docs/<name> holding the members (path, bytes) in this order;
// the first one stored uncompressed, as an OpenDocument's "mimetype" must be.
QString MakeZip(const QString& name, const std::vector<std::pair<QString, QByteArray>>& members);

// The path of a stand-in program: fake_extractor_echo, fake_sxohelper...
QString FakeProgram(const char* name);

// The lines of a text file (empty lines dropped).
QStringList ReadLines(const QString& path);

// Extraction segments of this process still in /dev/shm.
QStringList LeftSegments();

// Ends every helper a fake OCR helper log names ("start <pid>") that still runs.
void EndLoggedHelpers(const QString& logPath);

}  // namespace doctest
