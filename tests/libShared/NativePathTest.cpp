// Names that are not valid UTF-8: which names survive decoding, and how a decoded
// path leads back to the bytes on disk. The files are made with ::open on raw
// byte names, since Qt cannot name them.
#include "core/NativePath.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QTextCodec>

#include "RawNamedFile.h"
#include "TestEnvironment.h"

namespace {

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
    const QByteArray folder = root + "/dir\xfe";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/bad\xff.txt";
    const QByteArray good = folder + "/good.txt";
    ASSERT_FALSE(sxtest::WriteRawNamedFile(file, "bytes").isEmpty());
    ASSERT_FALSE(sxtest::WriteRawNamedFile(good, "bytes").isEmpty());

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
