// Setting the index files' mode while the writer's connection is open: the
// writer's locks on them must survive, or a reader of another process that
// closes its connection takes itself for the last one and deletes the
// write-ahead log and its index under the writer (whose next commit then fails
// and loses its documents). The reader here is the index check tool.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "TestEnvironment.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"

namespace {

TEST(IndexFileModesTest, ChangingTheModesKeepsTheWritersLocks) {
    const QString file = sxtest::MakeTempDir(QStringLiteral("index")) + "/test.sxi";
    {
        CIdxSQLite3DB creator;
        OpenIndexDatabase(creator, file, false);
        CreateIndexSchema(creator);
    }
    CIdxSQLite3DB writer;
    OpenIndexDatabase(writer, file, false);
    writer.ExecSql("INSERT INTO IndexVersion(name, version) VALUES('first', 1);");
    ASSERT_TRUE(QFileInfo::exists(IndexWalIndexFilePath(file)));
    ASSERT_TRUE(QFileInfo::exists(IndexCacheFilePath(file)));

    ASSERT_TRUE(RestrictIndexFileModes(file));

    QProcess check;
    check.start(QStringLiteral(SX_INDEX_CHECK_PROGRAM), {file});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    // The writer still holds the files: the reader left them in place.
    EXPECT_TRUE(QFileInfo::exists(IndexWalIndexFilePath(file)));
    EXPECT_TRUE(QFileInfo::exists(IndexCacheFilePath(file)));
    writer.ExecSql("INSERT INTO IndexVersion(name, version) VALUES('second', 2);");
}

}  // namespace
