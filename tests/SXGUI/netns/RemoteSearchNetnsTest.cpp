// Remote search between two machines, as two network namespaces of this test joined
// by a veth pair of their own (root only; skipped otherwise, saying why). The
// outer run makes the namespaces, writes the sharing side's documents, index rules
// and library file (two shared libraries with passwords, "Team" and "Spare"), and
// runs this test again inside namespace B. That copy is the searching machine: it
// starts the real search program offscreen in namespace A (which starts the real
// index service); in its own library manager it adds A's libraries from their
// share links through the real client (a wrong password shows the failure box)
// and saves; the search manager then searches them and fetches a text; a wrong
// password set in the detail pane gets the status text of code 10; A's link is
// cut while a long search streams (the status text of code 8, the thread serving
// events all along); after A started again with "Team" no longer shared, "Spare"
// still answers and "Team" gets 10.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>

#include "FrontDoubles.h"
#include "Heartbeat.h"
#include "LibraryManagerFixture.h"
#include "NetworkNamespaces.h"
#include "SharingProgram.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "front/RemoteSearchFactory.h"
#include "front/SearchMgr.h"
#include "grpc/gRpcRemoteSearch.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"
#include "librarymgr/AddRemoteLibraryDialog.h"
#include "settings/SettingAccess.h"

namespace {

using sxtest::AddRemoteTyping;
using sxtest::ModalDriver;
using sxtest::NetworkNamespaces;
using sxtest::WaitUntil;

// The copy in namespace B reads its orders from these.
constexpr char kNamespaceA[] = "SX_NETNS_A";
constexpr char kVethA[] = "SX_NETNS_VETH_A";
constexpr char kRootA[] = "SX_NETNS_ROOT_A";
constexpr char kSharedTree[] = "SX_NETNS_SHARED_TREE";

constexpr uint kTeamId = 1714738059;
constexpr uint kSpareId = 1714738060;
constexpr char kReport[] = "the quarterly report of alpha";
// The long search: every line of a's matches at once; a line of a's ending in "b"
// makes the expression backtrack to its match limit, tens of milliseconds each.
constexpr char kLongPattern[] = "(?m)^(a+)+$";
// Every document of "Spare", quickly.
constexpr char kSparePattern[] = "(?m)^a+b?$";
constexpr int kQuickDocs = 150;
constexpr int kSlowDocs = 150;

constexpr int kCopyMs = 280000;
constexpr int kServingMs = 120000;
constexpr int kSearchMs = 60000;
constexpr int kIndexAttempts = 40;
constexpr int kAttemptGapMs = 2000;
// A dead link is noticed by the client's keepalive (a ping after 20 s, 5 s for the answer).
constexpr int kCutNoticedMs = 90000;
constexpr qint64 kLongestStallMs = 500;

const QString kRegistrationFailed =
    QStringLiteral("抱歉，连接远程Serlix搜索服务器失败，请检查输入的信息是否正确。");
const QString kAuthFailed = QStringLiteral("远程资料库认证出错。");
const QString kBroken = QStringLiteral("远程搜索资料库出错，请检查网络连接是否通畅。");

LibraryInfo Shared(uint id, const QString& title, const QString& folder, const QString& password,
                   bool share = true) {
    LibraryInfo info;
    info.id = id;
    info.title = title;
    info.folders = QStringList{folder};
    info.share = share;
    info.password = ProtectLibraryPassword(password);
    return info;
}

QString LinkOf(uint id) {
    return ShareLink(NetworkNamespaces::kAddressA, kShareLinkPort, id);
}

class RemoteSearchNetnsTest : public sxtest::LibraryManagerTest {
protected:
    static bool InNamespaceB() { return qEnvironmentVariableIsSet(kNamespaceA); }

    void TearDown() override {
        if (InNamespaceB()) {
            TearDownSearchingSide();
        }
        sxtest::LibraryManagerTest::TearDown();
    }

    // The sharing side's data root (this process's): documents, rules, libraries.
    void WriteSharingSide() {
        m_tree = QFileInfo(sxtest::MakeTempDir("shared")).canonicalFilePath();
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/team/report.txt", kReport));
        for (int i = 0; i < kQuickDocs + kSlowDocs; ++i) {
            const bool quick = i < kQuickDocs;
            const QByteArray text = QByteArray(28, 'a') + (quick ? "" : "b");
            ASSERT_TRUE(sxtest::WriteFile(
                m_tree +
                    QString("/spare/%1%2.txt").arg(quick ? "q" : "s").arg(i, 3, 10, QChar('0')),
                text));
        }
        sxtest::IndexOnlyTextFilesBelow(m_tree);
        ReleaseSettings();
        ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), SharedLibraries(true)));
    }

    QList<LibraryInfo> SharedLibraries(bool teamShared) const {
        return {Shared(kTeamId, "Team", m_tree + "/team", "pw", teamShared),
                Shared(kSpareId, "Spare", m_tree + "/spare", "spare")};
    }

    // Runs this test again inside namespace B; true when the copy passed.
    bool RanInNamespaceB(const NetworkNamespaces& spaces) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kNamespaceA, spaces.NameA());
        env.insert(kVethA, spaces.VethA());
        env.insert(kRootA, sxtest::TestRoot());
        env.insert(kSharedTree, m_tree);
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start("ip",
                   {"netns", "exec", spaces.NameB(), QCoreApplication::applicationFilePath(),
                    QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        if (!copy.waitForFinished(kCopyMs)) {
            copy.kill();
            copy.waitForFinished(kCopyMs);
            return false;
        }
        return copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    }

    // --- the searching machine, in namespace B ---

    void SetUpSearchingSide() {
        m_tree = qEnvironmentVariable(kSharedTree);
        CgRpcRemoteSearch::Install();
        CSearchMgr::Instance()->Counter().SetTargets(&m_ui, nullptr);
        m_sharing = std::make_unique<sxtest::SharingProgram>(qEnvironmentVariable(kNamespaceA),
                                                             qEnvironmentVariable(kRootA));
    }

    void TearDownSearchingSide() {
        if (m_sharing == nullptr) {
            return;
        }
        CSearchMgr::Instance()->CancelAll();
        CSearchMgr::Instance()->Counter().SetTargets(nullptr, nullptr);
        m_sharing.reset();
        SetRemoteSearchFactory(nullptr);
    }

    // The user's Save in the library manager, and the reload the window then has
    // the search manager make.
    void SaveLibraries() {
        Save();
        CSearchMgr::Instance()->LoadLibraries();
    }

    // Changes a remote library's password in the manager's detail pane and saves.
    void ChangeRemotePassword(const QString& item, const QString& password) {
        Open();
        ASSERT_NE(Item(item), nullptr) << item.toStdString();
        Tree()->setCurrentItem(Item(item));
        Child<QLineEdit>("m_editRemotePassword")->setText(password);
        SaveLibraries();
    }

    // Starts a search of a remote library as the window does.
    void StartSearch(uint id, const QString& pattern, int type) {
        m_ui.Clear();
        CSearchMgr::Instance()->SearchLibrary(id, pattern, QString(), QString(), type, false,
                                              nullptr);
    }
    bool Search(uint id, const QString& pattern, int type) {
        StartSearch(id, pattern, type);
        return m_ui.WaitFinished(1, kSearchMs);
    }
    // Searches until the search finds hits rows: the index service may still be
    // committing the last documents. Between attempts it waits for the sharing
    // side's log to move on (bounded).
    bool SearchFinds(uint id, const QString& pattern, int type, int hits) {
        for (int attempt = 0; attempt < kIndexAttempts; ++attempt) {
            const QString log = m_sharing->Log();
            if (Search(id, pattern, type) && m_ui.RowCount() == hits) {
                return true;
            }
            WaitUntil([&] { return m_sharing->Log() != log; }, kAttemptGapMs);
        }
        ADD_FAILURE() << pattern.toStdString() << " found " << m_ui.RowCount() << " of " << hits
                      << "\n"
                      << m_sharing->Log().toStdString();
        return false;
    }
    bool Shows(const QString& text, int timeoutMs = kSearchMs) {
        return WaitUntil([&] { return m_ui.Texts().contains(LiteralText(text)); }, timeoutMs);
    }

    void RegistersSearchesAndReadsAText();
    void AWrongPasswordIsRefused();
    void ACutLinkEndsTheStreamWithEight();
    void AnUnsharedLibraryIsRefused();

    QString m_tree;
    sxtest::RecordingUi m_ui;
    std::unique_ptr<sxtest::SharingProgram> m_sharing;
};

void RemoteSearchNetnsTest::RegistersSearchesAndReadsAText() {
    Open();
    AddRemote(AddRemoteTyping(LinkOf(kTeamId), "wrong"), [](QWidget* box) {
        // The dialog, shown again after the failure, is closed by the user.
        qobject_cast<CAddRemoteLibraryDialog*>(box) != nullptr ? ModalDriver::Reject(box)
                                                               : ModalDriver::Accept(box);
    });
    const QList<sxtest::ModalRecord> boxes = Boxes();
    ASSERT_GE(boxes.size(), 2);
    EXPECT_EQ(boxes.at(boxes.size() - 2).text, kRegistrationFailed) << "a wrong password";
    EXPECT_TRUE(ItemTexts().isEmpty());
    AddRemote(AddRemoteTyping(LinkOf(kTeamId), "pw"), &ModalDriver::Reject);
    AddRemote(AddRemoteTyping(LinkOf(kSpareId), "spare"), &ModalDriver::Reject);
    const QString at = QString("@") + NetworkNamespaces::kAddressA;
    ASSERT_EQ(ItemTexts(), (QStringList{"Spare" + at, "Team" + at}));
    SaveLibraries();

    ASSERT_TRUE(SearchFinds(kSpareId, kSparePattern, SEARCH_REGEX, kQuickDocs + kSlowDocs));
    ASSERT_TRUE(SearchFinds(kTeamId, "quarterly", SEARCH_PREFIX, 1));
    const qint64 fileId = *m_ui.Ids().begin();
    QString path;
    EXPECT_TRUE(CSearchMgr::Instance()->GetFilePath(fileId, path, true, kTeamId));
    EXPECT_EQ(path, m_tree + "/team/report.txt");
    QString text;
    EXPECT_TRUE(CSearchMgr::Instance()->GetFileText(fileId, text, kTeamId));
    EXPECT_EQ(text.trimmed(), kReport);
}

void RemoteSearchNetnsTest::AWrongPasswordIsRefused() {
    const QString team = QString("Team@") + NetworkNamespaces::kAddressA;
    ASSERT_NO_FATAL_FAILURE(ChangeRemotePassword(team, "wrong"));
    StartSearch(kTeamId, "quarterly", SEARCH_PREFIX);
    EXPECT_TRUE(Shows(kAuthFailed));
    EXPECT_EQ(m_ui.RowCount(), 0);
    ChangeRemotePassword(team, "pw");
}

void RemoteSearchNetnsTest::ACutLinkEndsTheStreamWithEight() {
    StartSearch(kSpareId, kLongPattern, SEARCH_REGEX);
    ASSERT_TRUE(WaitUntil([this] { return m_ui.RowCount() > 0; }, kSearchMs));
    const QString a = qEnvironmentVariable(kNamespaceA);
    const QString veth = qEnvironmentVariable(kVethA);
    QString why;
    ASSERT_TRUE(NetworkNamespaces::Ip({"-n", a, "link", "set", veth, "down"}, why))
        << why.toStdString();
    sxtest::Heartbeat beat;
    EXPECT_TRUE(Shows(kBroken, kCutNoticedMs)) << "the broken stream ends with 8";
    EXPECT_TRUE(m_ui.WaitFinished(1, kSearchMs));
    EXPECT_LT(m_ui.RowCount(), kQuickDocs) << "the link went before the last rows";
    EXPECT_LE(beat.LongestStallMs(), kLongestStallMs) << "the searching thread kept serving";
    ASSERT_TRUE(NetworkNamespaces::Ip({"-n", a, "link", "set", veth, "up"}, why))
        << why.toStdString();
}

void RemoteSearchNetnsTest::AnUnsharedLibraryIsRefused() {
    // The sharing program reloads its libraries after its library manager's Save;
    // from outside, it is started again over the changed file.
    m_sharing->Stop();
    ASSERT_TRUE(WriteLibraryFile(m_sharing->LibraryFile(), SharedLibraries(false)));
    ASSERT_TRUE(m_sharing->Start());
    ASSERT_TRUE(m_sharing->WaitServing(2, kServingMs)) << m_sharing->Log().toStdString();
    EXPECT_TRUE(SearchFinds(kSpareId, kSparePattern, SEARCH_REGEX, kQuickDocs + kSlowDocs))
        << "the other library is still shared";
    StartSearch(kTeamId, "quarterly", SEARCH_PREFIX);
    EXPECT_TRUE(Shows(kAuthFailed)) << "no longer shared";
    EXPECT_EQ(m_ui.RowCount(), 0);
}

TEST_F(RemoteSearchNetnsTest, AnotherMachineRegistersSearchesAndIsRefusedOrCutOff) {
    if (!InNamespaceB()) {
        const QString unusable = NetworkNamespaces::Unusable();
        if (!unusable.isEmpty()) {
            GTEST_SKIP() << unusable.toStdString();
        }
        NetworkNamespaces spaces;
        QString why;
        if (!spaces.Create(why)) {
            GTEST_SKIP() << "network namespaces refused here: " << why.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(WriteSharingSide());
        EXPECT_TRUE(RanInNamespaceB(spaces)) << "the searching side failed, see above";
        return;
    }
    ASSERT_NO_FATAL_FAILURE(SetUpSearchingSide());
    ASSERT_TRUE(m_sharing->Start());
    ASSERT_TRUE(m_sharing->WaitServing(1, kServingMs)) << m_sharing->Log().toStdString();
    ASSERT_NO_FATAL_FAILURE(RegistersSearchesAndReadsAText());
    ASSERT_NO_FATAL_FAILURE(AWrongPasswordIsRefused());
    ASSERT_NO_FATAL_FAILURE(ACutLinkEndsTheStreamWithEight());
    AnUnsharedLibraryIsRefused();
}

}  // namespace
