// Fixtures for the document text access tests (see DocTestSupport.h).
#include "DocTestSupport.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>

#include <gtest/gtest.h>

#include "OcrHelperProcess.h"
#include "TestEnvironment.h"

namespace doctest {

// Turns sample text into files and archives on disk for the tests to read back. The sample strings
// pass through an encoder into byte arrays, and a single writer puts byte arrays under the test
// root's docs folder and returns the path. The zip builder borrows that writer to get a free path,
// then runs the external zip command. The log, segment and helper functions serve the end of a
// test, finding what a run left behind by process id.
const QString kChinese = QString::fromUtf8(
    "全文搜索系统可以快速找到电脑里的文档。这是一个用于测试编码检测的中文句子，"
    "包含常见的汉字和标点符号。索引服务在后台运行，搜索程序显示结果。\n");
const QString kJapanese = QString::fromUtf8(
    "これは文字コードの判定を試験するための日本語の文章です。全文検索システムは"
    "文書を素早く見つけます。索引は背景で作成されます。\n");
const QString kFrench = QString::fromUtf8(
    "Le garçon a mangé une crème brûlée à la française. Ça coûte très cher, "
    "n'est-ce pas? Où est la bibliothèque? Élève, forêt, naïve, Noël.\n");

QByteArray Encode(const char* codec, const QString& text) {
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

std::vector<EncodedText> EncodedTexts() {
    // Mixes ASCII, Chinese, an accented letter and CRLF, so a wrong byte order or a lost line end
    // shows up in the comparison.
    const QString mixed = QString::fromUtf8("Serlix 搜索 \r\nline two é\r\n") + kChinese;
    const QByteArray le = Encode("UTF-16LE", mixed);
    const QByteArray be = Encode("UTF-16BE", mixed);
    // The GB18030, Shift_JIS and ISO-8859-1 samples are doubled because nothing marks those
    // encodings, and a guess from byte patterns needs more bytes.
    return {
        {"utf8.txt", kChinese.toUtf8(), kChinese},
        {"utf8-bom.txt", "\xEF\xBB\xBF" + kJapanese.toUtf8(), kJapanese},
        {"utf16le.txt", le, mixed},
        {"utf16be.txt", be, mixed},
        {"utf16le-bom.txt", "\xFF\xFE" + le, mixed},
        {"utf16be-bom.txt", "\xFE\xFF" + be, mixed},
        {"gb18030.txt", Encode("GB18030", kChinese + kChinese), kChinese + kChinese},
        {"shift-jis.txt", Encode("Shift_JIS", kJapanese + kJapanese), kJapanese + kJapanese},
        {"latin1.txt", Encode("ISO-8859-1", kFrench + kFrench), kFrench + kFrench},
    };
}

QString WriteDoc(const QString& name, const QByteArray& bytes) {
    const QString path = sxtest::TestRoot() + "/docs/" + name;
    // A failed write is reported and the path still returned, as gtest's ASSERT macros only work
    // in functions returning void.
    EXPECT_TRUE(sxtest::WriteFile(path, bytes)) << path.toStdString();
    return path;
}

QByteArray Bmp(int width, int height) {
    // BMP rows are padded to a multiple of four bytes: width 2 needs 6 bytes and gets 8, so a 2 x
    // 2 image has 16 pixel bytes and 70 in total.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const quint32 pixelBytes = quint32(rowBytes * height);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default, while BMP fields are little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54 + pixelBytes) << quint32(0) << quint32(54);
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << pixelBytes << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    // Appended behind the stream's back, so nothing may be written through it after this.
    bytes.append(QByteArray(int(pixelBytes), '\x7f'));
    return bytes;
}

QString MakeZip(const QString& name, const QByteArray& content) {
    return MakeZip(name, {{"member.xml", content}});
}

QString MakeZip(const QString& name, const std::vector<std::pair<QString, QByteArray>>& members) {
    const QString folder = sxtest::MakeTempDir("zip-" + name);
    const QString path = WriteDoc(name, QByteArray());
    // zip adds to an existing archive and rejects an empty file as one, so the path has to be free
    // before the first run.
    QFile::remove(path);
    bool first = true;
    for (const auto& member : members) {
        EXPECT_TRUE(sxtest::WriteFile(folder + "/" + member.first, member.second));
        QProcess zip;
        // Running inside the folder keeps member names relative; path must be absolute for the
        // same reason.
        zip.setWorkingDirectory(folder);
        // One run per member keeps the given order and lets the first be stored (-0) while later
        // ones are deflated (-6).
        const QString level = first ? "-0" : "-6";
        zip.start("zip", {"-q", "-X", level, path, member.first});
        EXPECT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0) << path.toStdString();
        first = false;
    }
    return path;
}

QString FakeProgram(const char* name) {
    return QStringLiteral(SX_FAKE_PROGRAM_DIR "/") + QLatin1String(name);
}

QStringList ReadLines(const QString& path) {
    return QString::fromUtf8(sxtest::ReadFile(path)).split('\n', Qt::SkipEmptyParts);
}

QStringList LeftSegments() {
    // Padding to seven digits stops one pid from being the prefix of another: 1234 gives
    // SXSM0001234.
    const QString prefix =
        QStringLiteral("SXSM%1").arg(qint64(::getpid()), 7, 10, QLatin1Char('0'));
    return QDir("/dev/shm").entryList({prefix + "*"}, QDir::Files | QDir::System);
}

void EndLoggedHelpers(const QString& logPath) {
    for (const QString& line : ReadLines(logPath)) {
        // "start 4321" yields 4321, the text after the six characters of the prefix.
        if (line.startsWith("start ")) {
            EndHelperProcess(line.mid(6).toLongLong(), FakeProgram("fake_sxohelper"));
        }
    }
}

}  // namespace doctest
