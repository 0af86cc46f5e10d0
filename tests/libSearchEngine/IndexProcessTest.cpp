// The index across processes: one process writes documents and another with the
// same key finds them with MATCH; a process with another key is refused and its
// writer's next open rebuilds the index; a writer killed mid-batch leaves an
// index that opens sound with every committed document.
//
// The children are this test program again, running IndexChild.Run with their
// orders in the environment: SX_TEST_ROLE, SX_TEST_VOLUME, SX_TEST_INDEX_DIR and,
// to share the parent's index key, SX_TEST_KEY_FILE (each process has a
// configuration folder, and so a key, of its own).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QProcessEnvironment>

#include "ChildProcess.h"
#include "IndexWriterFixture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/Index.h"
#include "store/IndexFormat.h"
#include "store/IndexHostThread.h"
#include "store/IndexKey.h"

namespace {

constexpr int kCommittedDocs = 40;
constexpr int kBatchDocsBeforeKill = 120;
constexpr int kChildTimeoutMs = 90000;

QString Env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

QString DocPath(const QString& volume, const QString& name) {
    return volume + "/" + name;
}

boost::shared_ptr<CDocFile> Doc(const QString& path, const QString& text) {
    sxtest::WriteFile(path, text.toUtf8());
    CDocFile::Fields fields;
    fields.path = path;
    fields.text = text;
    fields.modifyTime = 1700000000;
    fields.size = text.toUtf8().size();
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}

// Whether reading the index with this process's key fails as a wrong key does.
bool RefusedAsWrongKey(const QString& indexFile) {
    try {
        sxtest::CountIn(indexFile);
    } catch (const CIdxSQLite3Exception& e) {
        return e.RawCode() == SQLITE_NOTADB;
    }
    return false;
}

// An index on a host thread, opened, for one child's work.
class ChildIndex {
public:
    ChildIndex() {
        InitSettings();
        m_host.Invoke([this]() {
            m_index =
                std::make_unique<CIndex>(Env("SX_TEST_VOLUME"), Env("SX_TEST_INDEX_DIR"), nullptr);
        });
    }
    ~ChildIndex() {
        m_host.Invoke([this]() { m_index.reset(); });
    }
    CIndex& operator*() { return *m_index; }
    CIndex* operator->() { return m_index.get(); }

private:
    CIndexHostThread m_host;
    std::unique_ptr<CIndex> m_index;
};

void WriteDocuments() {
    const QString volume = Env("SX_TEST_VOLUME");
    ChildIndex index;
    ASSERT_TRUE(index->Open());
    ASSERT_TRUE(index->AddFile(Doc(DocPath(volume, "report.txt"), "Annual Report 2023"), false));
    ASSERT_TRUE(index->AddFile(
        Doc(DocPath(volume, "cn.txt"), QString::fromUtf8("全文搜索的中文文档")), false));
    ASSERT_TRUE(index->AddFile(Doc(DocPath(volume, "old.md"), "Renamed notes"), false));
    ASSERT_TRUE(index->AddFile(Doc(DocPath(volume, "gone.txt"), "Removed words"), false));
    ASSERT_TRUE(QFile::rename(DocPath(volume, "old.md"), DocPath(volume, "new.md")));
    ASSERT_TRUE(index->RenameFile(DocPath(volume, "old.md"), DocPath(volume, "new.md"), false));
    ASSERT_TRUE(index->DeleteFile(CDocFile::MakeFileId(DocPath(volume, "gone.txt")), false));
}

void SearchDocuments() {
    const QString file =
        MakeIndexFilePath(Env("SX_TEST_INDEX_DIR"), MakeIndexName(Env("SX_TEST_VOLUME")));
    EXPECT_EQ(sxtest::MatchIn(file, "report"), QStringList{"report.txt"});
    EXPECT_EQ(sxtest::MatchIn(file, "ANNUAL"), QStringList{"report.txt"});
    EXPECT_EQ(sxtest::MatchIn(file, QString::fromUtf8("搜索")), QStringList{"cn.txt"});
    EXPECT_EQ(sxtest::MatchIn(file, "notes"), QStringList{"new.md"});
    EXPECT_TRUE(sxtest::MatchIn(file, "removed").isEmpty());
}

void OpenWithOtherKey() {
    const QString file =
        MakeIndexFilePath(Env("SX_TEST_INDEX_DIR"), MakeIndexName(Env("SX_TEST_VOLUME")));
    EXPECT_TRUE(RefusedAsWrongKey(file));
    ChildIndex index;
    ASSERT_TRUE(index->Open());  // rebuilt with this process's key
    EXPECT_EQ(sxtest::CountIn(file), 0);
    EXPECT_EQ(sxtest::IntegrityOf(file), "ok");
}

// Commits documents one by one, reporting each, then writes a batch without
// waiting until the parent kills it.
void WriteUntilKilled() {
    const QString volume = Env("SX_TEST_VOLUME");
    const QString progress = Env("SX_TEST_PROGRESS");
    ChildIndex index;
    ASSERT_TRUE(index->Open());
    for (int i = 0; i < kCommittedDocs; ++i) {
        const QString path = DocPath(volume, QString("c%1.txt").arg(i));
        ASSERT_TRUE(index->AddFile(Doc(path, QString("committed %1").arg(i)), true));
        sxtest::WriteFile(progress, QByteArray::number(i + 1));
    }
    for (int i = 0; i < 100000; ++i) {
        const QString path = DocPath(volume, QString("b%1.txt").arg(i));
        index->AddFile(Doc(path, QString("batch text %1").arg(i)), false);
        if (i == kBatchDocsBeforeKill) {
            sxtest::WriteFile(progress, "batch");
        }
    }
    FAIL() << "not killed";
}

TEST(IndexChild, Run) {
    const QString role = Env("SX_TEST_ROLE");
    if (role.isEmpty()) {
        GTEST_SKIP() << "runs only as a child of the index process tests";
    }
    const QString keyFile = Env("SX_TEST_KEY_FILE");
    if (!keyFile.isEmpty()) {
        ASSERT_TRUE(QFile::copy(keyFile, GetConfigPath(kIndexKeyFileName)));
        QFile::setPermissions(GetConfigPath(kIndexKeyFileName),
                              QFile::ReadOwner | QFile::WriteOwner);
    }
    if (role == "write") {
        WriteDocuments();
    } else if (role == "search") {
        SearchDocuments();
    } else if (role == "otherkey") {
        OpenWithOtherKey();
    } else if (role == "killme") {
        WriteUntilKilled();
    } else {
        FAIL() << "unknown role " << role.toStdString();
    }
}

class IndexProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(GetIndexKey().isEmpty());  // the parent's key, shared with the children
        m_volume = sxtest::MakeTempDir("volume");
        m_indexDir = sxtest::MakeTempDir("index");
        m_indexFile = MakeIndexFilePath(m_indexDir, MakeIndexName(m_volume));
    }

    QProcessEnvironment Orders(const QString& role, bool shareKey) const {
        QProcessEnvironment env;
        env.insert("SX_TEST_ROLE", role);
        env.insert("SX_TEST_VOLUME", m_volume);
        env.insert("SX_TEST_INDEX_DIR", m_indexDir);
        env.insert("SX_TEST_PROGRESS", m_indexDir + "/progress");
        if (shareKey) {
            env.insert("SX_TEST_KEY_FILE", GetConfigPath(kIndexKeyFileName));
        }
        return env;
    }

    bool RunChild(const QString& role, bool shareKey) const {
        const auto child = sxtest::StartSelf("IndexChild.Run", Orders(role, shareKey));
        return sxtest::FinishedWell(*child, kChildTimeoutMs);
    }

    QString m_volume;
    QString m_indexDir;
    QString m_indexFile;
};

TEST_F(IndexProcessTest, WriterAndSearcherShareOneKeyAndAnotherKeyRebuilds) {
    ASSERT_TRUE(RunChild("write", true));
    ASSERT_TRUE(RunChild("search", true));
    ASSERT_TRUE(RunChild("otherkey", false));
    // The index now carries the other process's key: ours is refused.
    EXPECT_TRUE(RefusedAsWrongKey(m_indexFile));
}

TEST_F(IndexProcessTest, WriterKilledMidBatchLeavesSoundIndexWithCommittedDocuments) {
    const QString progress = m_indexDir + "/progress";
    const auto child = sxtest::StartSelf("IndexChild.Run", Orders("killme", true));
    const bool inBatch =
        sxtest::WaitUntil([&]() { return sxtest::ReadFile(progress) == "batch"; }, 60000);
    child->kill();  // SIGKILL
    child->waitForFinished(10000);
    ASSERT_TRUE(inBatch);

    EXPECT_EQ(sxtest::IntegrityOf(m_indexFile), "ok");
    InitSettings();
    CIndexHostThread host;
    std::unique_ptr<CIndex> index;
    host.Invoke([&]() { index = std::make_unique<CIndex>(m_volume, m_indexDir, nullptr); });
    ASSERT_TRUE(index->Open());
    QVector<qint64> ids;
    ASSERT_TRUE(index->LoadFileIds(ids));
    for (int i = 0; i < kCommittedDocs; ++i) {
        const QString path = DocPath(m_volume, QString("c%1.txt").arg(i));
        EXPECT_TRUE(ids.contains(CDocFile::MakeFileId(path))) << path.toStdString();
    }
    EXPECT_EQ(sxtest::MatchIn(m_indexFile, "committed").size(), kCommittedDocs);
    host.Invoke([&]() { index.reset(); });
}

}  // namespace
