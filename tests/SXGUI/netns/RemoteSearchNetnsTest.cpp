// Remote search between two machines, as two network namespaces of this test joined
// by a veth pair of their own (root only; skipped otherwise, saying why). The
// outer run makes the namespaces, writes the sharing side's documents, index rules
// and library file (two shared libraries, "Team" with a password and "Spare"),
// and runs this test again inside namespace B. That copy is the searching machine:
// it starts the real search program offscreen in namespace A (which starts the
// real index service), registers from A's share link through the search manager
// with the real client, searches, fetches a text, is refused with a wrong
// password (the status text of code 10), has A's link cut while a long search
// streams (the status text of code 8, its thread serving events all along), and
// after A restarted with "Team" no longer shared is refused again (10).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "FrontDoubles.h"
#include "Heartbeat.h"
#include "NetworkNamespaces.h"
#include "SharingProgram.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "front/RemoteSearchFactory.h"
#include "front/SearchMgr.h"
#include "grpc/gRpcRemoteSearch.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"
#include "settings/SettingAccess.h"

namespace {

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

class RemoteSearchNetnsTest : public ::testing::Test {
protected:
    static bool InNamespaceB() { return qEnvironmentVariableIsSet(kNamespaceA); }

    void TearDown() override {
        if (InNamespaceB()) {
            TearDownSearchingSide();
        }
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
        ShareLinkParts parts;
        // A's link, as its library manager shows it for "Team".
        ASSERT_TRUE(ParseShareLink(ShareLink(NetworkNamespaces::kAddressA, kShareLinkPort, kTeamId),
                                   parts));
        m_address = parts.address + ":" + parts.port;
        ASSERT_EQ(ShareLinkId(parts.id), kTeamId);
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

    bool Register(uint id, const QString& password, QString& name) {
        return CSearchMgr::Instance()->RegisterRemoteLibrary(
            m_address, id, ProtectLibraryPassword(password), name);
    }

    // The searching side's library file, as its library manager saves it after
    // both registrations, and the search manager's reload after that Save.
    void UseRemoteLibraries(const QString& teamPassword) {
        const auto remote = [this](uint id, const QString& title, const QString& password) {
            LibraryInfo info;
            info.id = id;
            info.title = title;
            info.remote = true;
            info.ip = NetworkNamespaces::kAddressA;
            info.port = kShareLinkPort;
            info.password = ProtectLibraryPassword(password);
            return info;
        };
        ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), {remote(kTeamId, "Team", teamPassword),
                                                         remote(kSpareId, "Spare", "spare")}));
        CSearchMgr::Instance()->LoadLibraries();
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
    QString m_address;
    sxtest::RecordingUi m_ui;
    std::unique_ptr<sxtest::SharingProgram> m_sharing;
};

void RemoteSearchNetnsTest::RegistersSearchesAndReadsAText() {
    QString name;
    EXPECT_FALSE(Register(kTeamId, "wrong", name)) << "a wrong password is refused";
    EXPECT_TRUE(name.isEmpty());
    ASSERT_TRUE(Register(kTeamId, "pw", name));
    EXPECT_EQ(name, "Team");
    ASSERT_TRUE(Register(kSpareId, "spare", name));
    EXPECT_EQ(name, "Spare");
    UseRemoteLibraries("pw");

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
    UseRemoteLibraries("wrong");
    StartSearch(kTeamId, "quarterly", SEARCH_PREFIX);
    EXPECT_TRUE(Shows(kAuthFailed));
    EXPECT_EQ(m_ui.RowCount(), 0);
    UseRemoteLibraries("pw");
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
    m_sharing->Start();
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
    m_sharing->Start();
    ASSERT_TRUE(m_sharing->WaitServing(1, kServingMs)) << m_sharing->Log().toStdString();
    ASSERT_NO_FATAL_FAILURE(RegistersSearchesAndReadsAText());
    ASSERT_NO_FATAL_FAILURE(AWrongPasswordIsRefused());
    ASSERT_NO_FATAL_FAILURE(ACutLinkEndsTheStreamWithEight());
    AnUnsharedLibraryIsRefused();
}

}  // namespace
