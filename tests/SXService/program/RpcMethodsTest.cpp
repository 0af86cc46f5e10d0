// The running service indexes the folder its rules name and answers every method
// of "SXRpcServer.Indexer", by position and by parameter name; file-list requests
// index only what the rules cover, where it really is.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "RawNamedFile.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/IndexStat.h"

namespace {

IndexStatBlock StatusBlock() {
    CIndexStat stat;
    return *stat.Block();
}

QJsonObject Map(std::initializer_list<QPair<QString, QJsonValue>> members) {
    QJsonObject object;
    for (const auto& member : members) {
        object.insert(member.first, member.second);
    }
    return object;
}

}  // namespace

class RpcMethodsTest : public CServiceProgramTest {
protected:
    // Three indexed files; the others are kept out by the rules.
    void MakeTree() {
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"}) {
            ASSERT_TRUE(sxtest::WriteFile(m_tree + "/" + name, "alpha beta gamma\n"));
        }
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/skipped.dat", "not a text type\n"));
        ASSERT_TRUE(sxtest::WriteFile(m_outside + "/d.txt", "outside the rules\n"));
    }

    // Until indexing is done with at least files written (a file the change
    // watcher also reports may be written twice).
    bool WaitForIndexed(int files) {
        return sxtest::WaitUntil(
            [&] {
                const IndexStatBlock block = StatusBlock();
                return block.nState == IndexStatDone && block.nIndexed >= files;
            },
            60000);
    }
};

TEST_F(RpcMethodsTest, IndexesTheRuledFolderAndAnswersEveryMethod) {
    MakeTree();
    auto service = StartForeground();
    ASSERT_TRUE(WaitForIndexed(3)) << StatusBlock().nIndexed;
    // Only the three ".txt" files below the tree were indexed.
    EXPECT_EQ(StatusBlock().nIndexed, 3);
    EXPECT_EQ(Result(QStringLiteral("GetProgress")), QJsonValue(100));
    EXPECT_EQ(Result(QStringLiteral("GetDataSizeRemain")), QJsonValue(0));
    EXPECT_EQ(Result(QStringLiteral("GetProgressDetail")), QJsonValue(QJsonObject()));

    const QString drive = GetPathDevice(m_tree);
    EXPECT_EQ(Result(QStringLiteral("IsIndexDrive"), QJsonArray{drive}), QJsonValue(true));
    EXPECT_EQ(Result(QStringLiteral("IsIndexDrive"), Map({{"qstrDrive", drive.toUpper()}})),
              QJsonValue(false));
    EXPECT_EQ(LogCount(QStringLiteral("Drive %1 is indexed by main.").arg(drive)), 1);
    EXPECT_EQ(LogCount(QStringLiteral("Drive %1 is not indexed by main.").arg(drive.toUpper())), 1);

    // Syncs answer true at once; their work shows in the index afterwards.
    ASSERT_TRUE(sxtest::WriteFile(m_tree + "/d.txt", "delta\n"));
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"),
                     Map({{"qslFiles", QJsonArray{m_tree + "/d.txt"}}})),
              QJsonValue(true));
    EXPECT_TRUE(WaitForIndexed(4));
    ASSERT_TRUE(sxtest::WriteFile(m_tree + "/new/e.txt", "epsilon\n"));
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFolder"), Map({{"qstrFolder", m_tree + "/new"}})),
              QJsonValue(true));
    EXPECT_TRUE(WaitForIndexed(5));
    EXPECT_EQ(Result(QStringLiteral("SyncSchedule")), QJsonValue(true));
    EXPECT_EQ(Result(QStringLiteral("SyncIndex")), QJsonValue(true));
    for (const char* line : {"SyncIndexByFiles", "SyncIndexByFolder", "SyncSchedule"}) {
        EXPECT_GE(LogCount(QLatin1String(line)), 1) << line;
    }
    // The full sync runs on a thread of its own: it reloads, or is refused while
    // indexing still runs.
    EXPECT_TRUE(sxtest::WaitUntil(
        [this] {
            return LogCount(QStringLiteral("IndexMgr sync index rule.")) +
                       LogCount(QStringLiteral("Indexing engine is busy.")) >=
                   1;
        },
        60000));
    EXPECT_TRUE(WaitForIndexed(5));
}

TEST_F(RpcMethodsTest, ProgressFedFromOutsideShowsInTheProgress) {
    auto service = StartForeground();
    ASSERT_TRUE(WaitForIndexed(0));
    // The service's own first pass ends by marking its progress finished, which
    // would wipe what is fed below: feed only after it has ended.
    ASSERT_TRUE(sxtest::WaitUntil(
        [this] { return LogCount(QStringLiteral("Index all done")) >= 1; }, 60000));
    // Text indexing (stage 4) weighs nothing, so only the detail shows it.
    EXPECT_EQ(Call(QStringLiteral("AddTo"), QJsonArray{Map({{"k", 4}, {"v", 7}})}).type(),
              QJsonRpcMessage::Response);
    const QJsonObject stage =
        Result(QStringLiteral("GetProgressDetail")).toObject().value("4").toObject();
    EXPECT_EQ(stage.value("nCount").toInt(), 7);
    EXPECT_EQ(stage.value("nFinish").toInt(), 0);
    Call(QStringLiteral("EndTo"), Map({{"doN", Map({{"k", 4}, {"v", 7}})}}));
    EXPECT_FALSE(Result(QStringLiteral("GetProgressDetail")).toObject().contains("4"));

    // Parse kind 4 (vector): bytes and files, "n" files and "v" bytes.
    Call(QStringLiteral("AddToParse"), QJsonArray{Map({{"k", 4}, {"n", 2}, {"v", 1000}})});
    EXPECT_EQ(Result(QStringLiteral("GetDataSizeRemain")), QJsonValue(1000));
    const QJsonObject kind = Result(QStringLiteral("GetProgressDetail"))
                                 .toObject()
                                 .value("3")
                                 .toObject()
                                 .value("4")
                                 .toObject();
    EXPECT_EQ(kind.value("nCountFile").toInt(), 2);
    EXPECT_EQ(kind.value("nCountSize").toInt(), 1000);
    Call(QStringLiteral("EndToParse"), Map({{"ParseN", Map({{"k", 4}, {"n", 1}, {"v", 400}})}}));
    EXPECT_EQ(Result(QStringLiteral("GetDataSizeRemain")), QJsonValue(600));
    EXPECT_LT(Result(QStringLiteral("GetProgress")).toInt(), 100);

    // A map without keys reads as stage 0 and count 0.
    EXPECT_EQ(Call(QStringLiteral("AddTo"), QJsonArray{QJsonObject()}).type(),
              QJsonRpcMessage::Response);
}

TEST_F(RpcMethodsTest, UnknownMethodsAndUnfitParametersGetErrors) {
    auto service = StartForeground();
    const QJsonRpcMessage unknown = Call(QStringLiteral("NoSuchMethod"));
    EXPECT_EQ(unknown.type(), QJsonRpcMessage::Error);
    EXPECT_EQ(unknown.errorCode(), int(QJsonRpc::MethodNotFound));
    const QJsonRpcMessage wrongName =
        Call(QStringLiteral("SyncIndexByFolder"), Map({{"folder", m_tree}}));
    EXPECT_EQ(wrongName.type(), QJsonRpcMessage::Error);
    EXPECT_EQ(Result(QStringLiteral("IsInited")), QJsonValue(true));
}

// A file-list request is judged where its paths really are: ".." and a link out of
// the ruled folder index nothing, while the good file beside them is indexed, and
// so is a file whose name is not valid UTF-8, under its decoded name, with its text.
TEST_F(RpcMethodsTest, FileRequestsIndexWhatTheRulesCoverWhereItReallyIs) {
    MakeTree();
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // names decode as UTF-8
    auto service = StartForeground();
    ASSERT_TRUE(WaitForIndexed(3)) << StatusBlock().nIndexed;
    ASSERT_TRUE(QFile::link(m_outside, m_tree + "/link"));
    const QString good = m_tree + "/e.txt";
    ASSERT_TRUE(sxtest::WriteFile(good, "epsilonword\n"));
    const QString lossy =
        sxtest::WriteRawNamedFile(QFile::encodeName(m_tree) + "/lossy\xff.txt", "lossyword\n");
    ASSERT_FALSE(lossy.isEmpty());
    const QString up = m_tree + "/../" + QFileInfo(m_outside).fileName() + "/d.txt";
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"),
                     Map({{"qslFiles", QJsonArray{up, m_tree + "/link/d.txt", good, lossy}}})),
              QJsonValue(true));

    QHash<QString, QString> texts;
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            texts = IndexedTexts();
            return texts.value(good).contains(QLatin1String("epsilonword")) &&
                   texts.value(lossy).contains(QLatin1String("lossyword"));
        },
        60000))
        << QStringList(texts.keys()).join(' ').toStdString();
    for (const QString& path : texts.keys()) {
        EXPECT_FALSE(path.endsWith(QLatin1String("/d.txt"))) << path.toStdString();
    }
}
