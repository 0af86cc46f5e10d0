// The document of a found file: a file whose name is not valid UTF-8 keeps its
// decoded path and is read by its bytes; the link that reads it goes with it.
#include "indexer/EnumeratedDoc.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DocFile.h"
#include "RawNamedFile.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace {

TEST(EnumeratedDocTest, FileWithInvalidUtf8NameIsReadByItsBytes) {
    const QByteArray root = QFile::encodeName(sxtest::MakeTempDir("names"));
    const QString decoded =
        sxtest::WriteRawNamedFile(root + "/bad\xff\xfe.txt", "words of a lossy name");
    const QString good = sxtest::WriteRawNamedFile(root + "/good.txt", "words of a good name");
    QString link;
    {
        const auto doc = MakeEnumeratedDoc(decoded, "txt", 1700000000, 21);
        EXPECT_EQ(doc->GetFilePath(), decoded);
        EXPECT_EQ(doc->GetFileId(), CDocFile::MakeFileId(decoded));
        link = doc->GetLocalPath();
        EXPECT_TRUE(link.startsWith(GetTempPath() + "/")) << link.toStdString();
        EXPECT_EQ(doc->ExtractText(false), 1);
        EXPECT_EQ(doc->GetText(), "words of a lossy name");
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());  // removed with the document
    EXPECT_TRUE(QFileInfo(QFile::decodeName(root)).isDir());

    const auto plain = MakeEnumeratedDoc(good, "txt", 1700000000, 20);
    EXPECT_EQ(plain->GetLocalPath(), good);
    EXPECT_EQ(plain->ExtractText(false), 1);
    EXPECT_EQ(plain->GetText(), "words of a good name");
}

}  // namespace
