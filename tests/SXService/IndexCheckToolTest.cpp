// The index checking tool (sx_index_check) as a real process on an index the
// started pipeline wrote: a sound index passes, named as a file or through its
// folder and data root; overwritten bytes, a full-text index out of step with the
// stored texts, a missing file and a missing key each fail with their problem.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <ostream>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"

namespace {

constexpr int kWaitMs = 30000;

struct CheckRun {
    int exitCode = -1;
    QStringList lines;  // standard output
};

CheckRun RunCheck(const QStringList& args) {
    QProcess tool;
    tool.start(SX_INDEX_CHECK_PROGRAM, args);
    CheckRun run;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "sx_index_check did not end normally";
        return run;
    }
    run.exitCode = tool.exitCode();
    run.lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return run;
}

void Overwrite(const QString& file, qint64 offset) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_TRUE(out.seek(offset));
    ASSERT_EQ(out.write(QByteArray(64, '\x5a')), 64);
}

// Runs sql on the index through the keyed connection the service uses.
void Execute(const QString& file, const char* sql) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, file, false, false);
    db.ExecSql(sql);
}

// The offset of the middle of the page that holds table's root: a page every
// reader of the table decrypts (a page on the free list would not be read).
qint64 RootPageMiddle(const QString& file, const QString& table) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, file, true, false);
    const qint64 pageSize = db.Query("PRAGMA page_size").Int64Value(0);
    const qint64 root =
        db.Query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table))
            .Int64Value(0);
    EXPECT_GT(root, 1);
    return (root - 1) * pageSize + pageSize / 2;
}

struct DamageCase {
    const char* name;
    std::function<void(const QString& file)> damage;
    const char* problem;  // text of the reported problem
};

void PrintTo(const DamageCase& damageCase, std::ostream* out) {
    *out << damageCase.name;
}

const DamageCase kDamageCases[] = {
    {"BytesOverwrittenInATablePage",
     [](const QString& file) { Overwrite(file, RootPageMiddle(file, "FileStat")); }, ""},
    {"BytesOverwrittenInTheFirstPage", [](const QString& file) { Overwrite(file, 200); }, ""},
    {"FullTextIndexOutOfStep",
     [](const QString& file) { Execute(file, "DELETE FROM FileText_segdir"); }, "full-text index"},
    {"FileMissing", [](const QString& file) { ASSERT_TRUE(RemoveIndexFiles(file)); },
     "no such index file"},
};

}  // namespace

// Writes a small index through the started pipeline, then stops it and folds the
// write-ahead log into the file, so damage to the file is what a reader sees.
class IndexCheckToolTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        ASSERT_TRUE(m_indexer->LoadIndexes());
        m_indexer->Start();
        QStringList paths;
        for (int i = 0; i < 40; ++i) {
            paths << MakeFile(
                QStringLiteral("text/file%1.txt").arg(i),
                QStringLiteral("checkword%1 shared words of a document").arg(i).toUtf8());
            m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(paths.last())), false);
        }
        ASSERT_TRUE(WaitForPaths(paths, kWaitMs));
        ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, kWaitMs));
        m_indexer->FlushAndSyncIndexes();
        m_indexDir = CIndexerTestAccess(*m_indexer).IndexDir();
        m_indexFile = MakeIndexFilePath(m_indexDir, MakeIndexName(m_drive));
        m_indexer.reset();
        Execute(m_indexFile, "PRAGMA wal_checkpoint(TRUNCATE)");
    }

    QString m_indexDir;
    QString m_indexFile;
};

TEST_F(IndexCheckToolTest, ASoundIndexPassesByFileAndByFolderOfADataRoot) {
    const CheckRun byFile = RunCheck({m_indexFile});
    EXPECT_EQ(byFile.exitCode, 0) << byFile.lines.join('\n').toStdString();
    EXPECT_TRUE(byFile.lines.contains(m_indexFile + ": ok"))
        << byFile.lines.join('\n').toStdString();

    const QString dataRoot = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const CheckRun byFolder = RunCheck({"--data", dataRoot, m_indexDir});
    EXPECT_EQ(byFolder.exitCode, 0) << byFolder.lines.join('\n').toStdString();
    EXPECT_EQ(byFolder.lines.filter(": ok"), QStringList{m_indexFile + ": ok"});
}

TEST_F(IndexCheckToolTest, WithoutTheInstallationKeyNothingPasses) {
    const QString otherRoot = sxtest::MakeTempDir("other-root");
    ASSERT_TRUE(QDir().mkpath(otherRoot + "/" + kDataFolderName));
    const CheckRun run = RunCheck({"--data", otherRoot, m_indexFile});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.lines.filter(": ok").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(otherRoot + "/" + kDataFolderName + "/config/index.key"));
}

class IndexCheckDamageTest : public IndexCheckToolTest,
                             public ::testing::WithParamInterface<DamageCase> {};

TEST_P(IndexCheckDamageTest, TheProblemIsReportedAndTheCheckFails) {
    GetParam().damage(m_indexFile);
    const bool existed = QFileInfo::exists(m_indexFile);
    const CheckRun run = RunCheck({m_indexFile});
    EXPECT_EQ(QFileInfo::exists(m_indexFile), existed) << "the check made an index";
    const std::string output = run.lines.join('\n').toStdString();
    EXPECT_EQ(run.exitCode, 1) << output;
    const QStringList reported =
        run.lines.filter(QRegularExpression("^" + QRegularExpression::escape(m_indexFile + ": ")));
    ASSERT_FALSE(reported.isEmpty()) << output;
    EXPECT_TRUE(reported.filter(QRegularExpression(": ok$")).isEmpty()) << output;
    EXPECT_FALSE(reported.filter(GetParam().problem).isEmpty()) << output;
}

INSTANTIATE_TEST_SUITE_P(Index, IndexCheckDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });
