// Fixtures for the document text access tests (see DocTestSupport.h).
#include "DocTestSupport.h"

#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "OcrHelperProcess.h"
#include "TestEnvironment.h"

namespace doctest {

QString WriteDoc(const QString& name, const QByteArray& bytes) {
    const QString path = sxtest::TestRoot() + "/docs/" + name;
    EXPECT_TRUE(sxtest::WriteFile(path, bytes)) << path.toStdString();
    return path;
}

QByteArray Bmp(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const quint32 pixelBytes = quint32(rowBytes * height);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54 + pixelBytes) << quint32(0) << quint32(54);
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << pixelBytes << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    bytes.append(QByteArray(int(pixelBytes), '\x7f'));
    return bytes;
}

QString MakeZip(const QString& name, const QByteArray& content) {
    const QString folder = sxtest::MakeTempDir("zip-" + name);
    EXPECT_TRUE(sxtest::WriteFile(folder + "/member.xml", content));
    const QString path = WriteDoc(name, QByteArray());
    QFile::remove(path);
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start("zip", {"-q", path, "member.xml"});
    EXPECT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0) << path.toStdString();
    return path;
}

QString FakeProgram(const char* name) {
    return QStringLiteral(SX_FAKE_PROGRAM_DIR "/") + QLatin1String(name);
}

QStringList ReadLines(const QString& path) {
    return QString::fromUtf8(sxtest::ReadFile(path)).split('\n', Qt::SkipEmptyParts);
}

QStringList LeftSegments() {
    const QString prefix =
        QStringLiteral("SXSM%1").arg(qint64(::getpid()), 7, 10, QLatin1Char('0'));
    return QDir("/dev/shm").entryList({prefix + "*"}, QDir::Files | QDir::System);
}

void EndLoggedHelpers(const QString& logPath) {
    for (const QString& line : ReadLines(logPath)) {
        if (line.startsWith("start ")) {
            EndHelperProcess(line.mid(6).toLongLong(), FakeProgram("fake_sxohelper"));
        }
    }
}

}  // namespace doctest
