// Names that are not valid UTF-8: which names survive decoding, and how a decoded
// path leads back to the bytes on disk. The files are made with ::open on raw
// byte names, since Qt cannot name them.
#include "core/NativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QTextCodec>

#include "TestEnvironment.h"

namespace {

// Makes a file or folder under a raw byte name; returns the bytes of its path.
QByteArray MakeRaw(const QByteArray& path, bool folder) {
    if (folder) {
        EXPECT_EQ(::mkdir(path.constData(), 0700), 0) << path.constData();
        return path;
    }
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << path.constData();
    EXPECT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);
    return path;
}

TEST(NativePath, OnlyInvalidUtf8NamesAreLossy) {
    ASSERT_EQ(QTextCodec::codecForLocale()->mibEnum(), 106) << "the names are decoded as UTF-8";
    struct Case {
        QByteArray name;
        bool lossless;
    };
    const Case kCases[] = {
        {"plain.txt", true},         {"r\xc3\xa9sum\xc3\xa9.txt", true},  // valid UTF-8
        {"bad\xff.txt", false},      {"half\xc3.txt", false},             // a cut sequence
        {"\xed\xa0\x80.txt", false},                                      // an encoded surrogate
        {"over\xc0\xaf.txt", false},                                      // an overlong "/"
        {"\xef\xbf\xbd.txt", true},  // U+FFFD itself, validly encoded
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsLosslessName(c.name), c.lossless) << c.name.toHex().constData();
    }
}

TEST(NativePath, DecodedPathsLeadBackToTheirBytes) {
    const QByteArray root = QFile::encodeName(sxtest::MakeTempDir("native"));
    const QByteArray folder = MakeRaw(root + "/dir\xfe", true);
    const QByteArray file = MakeRaw(folder + "/bad\xff.txt", false);
    const QByteArray good = MakeRaw(folder + "/good.txt", false);

    const QString decoded = QFile::decodeName(file);
    ASSERT_TRUE(decoded.contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(QFile::exists(decoded));  // Qt alone cannot reach it
    EXPECT_EQ(NativePathBytes(decoded), file);
    EXPECT_EQ(NativePathBytes(QFile::decodeName(good)), good);
    EXPECT_TRUE(NativePathExists(decoded));
    EXPECT_TRUE(NativePathExists(QFile::decodeName(folder)));

    const QString missing = QFile::decodeName(folder + "/gone\xff.txt");
    EXPECT_TRUE(NativePathBytes(missing).isEmpty());
    EXPECT_FALSE(NativePathExists(missing));
}

}  // namespace
