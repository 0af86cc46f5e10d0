// Libraries: the library file read and written, the hash of passwords checked
// against the xxhsum tool, the drive groups of local libraries, password checks,
// one remote client per address, and library searches: local ones over their
// folders, a missing library (code 9) and a remote one with and without a client.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryFile>
#include <atomic>
#include <thread>

#include "FrontVolumes.h"
#include "QuietSearchCallBack.h"
#include "TestEnvironment.h"
#include "front/Hash64.h"
#include "front/LibraryMap.h"
#include "front/RemoteSearch.h"
#include "front/RemoteSearchFactory.h"
#include "front/SearchRelay.h"
#include "library/LibraryFile.h"
#include "search/Search.h"

namespace {

// What xxhsum -H3 says of the bytes of text.
QString XxhsumOf(const QString& text) {
    const QString file = sxtest::MakeTempDir("xxh") + "/text";
    EXPECT_TRUE(sxtest::WriteFile(file, text.toUtf8()));
    QProcess tool;
    tool.start("xxhsum", {"-H3", file});
    EXPECT_TRUE(tool.waitForFinished(30000)) << "xxhsum (Debian's xxhash) is needed";
    const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    // Everything after the first " = " is the digest; the part before it names the algorithm and
    // the file. If the tool gives no output, the result is empty and the caller's comparison
    // fails.
    return out.section(" = ", 1);
}

TEST(Hash64, IsXxh3OfTheUtf8BytesAndZeroForNothing) {
    // The Chinese sample is 6 bytes in UTF-8 but 4 in QString's own UTF-16, so hashing the wrong
    // encoding would show up here.
    for (const QString text : {QString("secret"), QString("pass word 1"), QString("密码")}) {
        // xxhsum prints leading zeros, so the number is padded to 16 hex digits: 0xab becomes
        // 00000000000000ab.
        EXPECT_EQ(QString("%1").arg(Hash64(text), 16, 16, QChar('0')), XxhsumOf(text))
            << text.toStdString();
    }
    // XXH3 of zero bytes is not 0, so a null string needs a case of its own in Hash64.
    EXPECT_EQ(Hash64(QString()), 0u);
}

TEST(LibraryFile, ReadsEveryChildAsALibraryWithDefaults) {
    const QString path = sxtest::MakeTempDir("libfile") + "/library.xml";
    // The four children are told apart by index below: 0 is the full local record, 1 an element
    // with an unrelated name and no attributes, 2 a remote record spelled with a capital L, and 3
    // one whose id is not a number. Element names therefore play no part in what counts as a
    // library.
    ASSERT_TRUE(sxtest::WriteFile(path, R"(<?xml version="1.0" encoding="utf-8"?>
<libraries title="All">
  <library id="7" title="Work" share="true" allowDownload="true" password="AB" remote="false" ip="" port="0">
    <comment>two</comment><folder>/a</folder><folder>/b</folder>
  </library>
  <anything/>
  <Library id="8" remote="true" ip="127.0.0.2" port="9923"><folder>/ignored</folder></Library>
  <library id="x" port="-3"/>
</libraries>)"));
    QList<LibraryInfo> list;
    ASSERT_EQ(ReadLibraryFile(path, list), 4);
    EXPECT_EQ(list[0].id, 7u);
    EXPECT_EQ(list[0].title, "Work");
    EXPECT_TRUE(list[0].share && list[0].allowDownload && !list[0].remote);
    EXPECT_EQ(list[0].comment, "two");
    EXPECT_EQ(list[0].folders, (QStringList{"/a", "/b"}));
    EXPECT_EQ(list[1].id, 0u);
    EXPECT_TRUE(list[1].comment.isEmpty() && list[1].title.isEmpty() && !list[1].share);
    EXPECT_TRUE(list[2].remote);
    EXPECT_TRUE(list[2].folders.isEmpty()) << "a remote library's folders are ignored";
    EXPECT_EQ(list[2].port, 9923u);
    EXPECT_EQ(list[3].id, 0u) << "unreadable values read as the default";

    QList<LibraryInfo> again;
    ASSERT_TRUE(WriteLibraryFile(path, list));
    ASSERT_EQ(ReadLibraryFile(path, again), 4);
    EXPECT_EQ(again[0].folders, list[0].folders);
    EXPECT_EQ(again[2].ip, "127.0.0.2");

    // The list still holds four records when the first broken text is read, so the check for an
    // empty list proves that a failed read also drops the old content.
    for (const char* broken : {"", "<libraries>", "not xml at all"}) {
        ASSERT_TRUE(sxtest::WriteFile(path, broken));
        EXPECT_EQ(ReadLibraryFile(path, list), 0) << broken;
        EXPECT_TRUE(list.isEmpty());
    }
}

TEST(LibraryFile, PasswordsComeBackFromTheirProtectedForm) {
    const QString first = ProtectLibraryPassword("secret");
    EXPECT_NE(first, "secret");
    EXPECT_EQ(UnprotectLibraryPassword(first), "secret");
    // The protected form is text whose letter case does not matter when it is read back.
    EXPECT_EQ(UnprotectLibraryPassword(first.toLower()), "secret");
    // A form that cannot be decoded and a missing one both give an empty string, so a caller that
    // must tell them apart has to look at the stored form as well.
    EXPECT_TRUE(UnprotectLibraryPassword("00FF00").isEmpty());
    EXPECT_TRUE(UnprotectLibraryPassword(QString()).isEmpty());
}

TEST(LibraryMap, FoldersAreGroupedByTheVolumeOfALoadedIndex) {
    // Declared before the searches that hold its address, so it outlives them.
    sxtest::CQuietSearchCallBack quiet;
    const QSharedPointer<CSearch> a(new CSearch("devA", "/none", &quiet));
    const QSharedPointer<CSearch> b(new CSearch("devB", "/none", &quiet));
    const CDriveIndexMap::Map drives = {{"devA", a}, {"devB", b}};
    auto device = [](const QString& path) {
        // The leading slash makes section 0 empty, so section 1 is the first folder: "/a/x" gives
        // "a" and hence devA. Other first folders give devC, which has no entry in drives.
        return path.section('/', 1, 1) == "a"   ? "devA"
               : path.section('/', 1, 1) == "b" ? "devB"
                                                : "devC";
    };
    LibraryInfo local;
    local.id = 5;
    // Listed with /b first and the /a folders apart, to show that groups come out devA before
    // devB, that folders of one volume are joined by ";" in their listed order, and that /c/none
    // is dropped because no index is loaded for devC.
    local.folders = QStringList{"/b/y", "/a/x", "/c/none", "/a/z"};
    LibraryInfo twice = local;
    twice.id = 6;
    // On its own this record would yield no group at all, so the single group expected for id 6
    // can only come from the later record.
    twice.folders = QStringList{"/c/only"};
    LibraryInfo later = twice;
    later.folders = QStringList{"/a/later"};

    CLibraryMap map;
    map.Load({local, twice, later}, drives, device);
    QList<LibraryDrive> groups;
    ASSERT_TRUE(map.GetDrives(5, groups));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].search, a);
    EXPECT_EQ(groups[0].folders, "/a/x;/a/z");
    EXPECT_EQ(groups[1].search, b);
    EXPECT_EQ(groups[1].folders, "/b/y");
    ASSERT_TRUE(map.GetDrives(6, groups));
    EXPECT_EQ(groups.size(), 1) << "a later record of the same id replaces the earlier";
}

}  // namespace

namespace {

// A remote client that answers from a thread of its own, as a real one does.
class FakeRemote : public CRemoteSearch {
public:
    // Destroying a std::thread that is still joinable ends the process, so each answer is waited
    // for here.
    ~FakeRemote() override {
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    // Returns before the answer is given; the callback must stay valid until its
    // OnIndexSearchFinished has run. The hash is kept so that a test can see which password the
    // manager sent.
    void Search(uint, const QString&, const QString&, const QString&, int, bool, quint64 hash,
                ISearchCallBack* callback) override {
        m_hash = hash;
        m_threads.emplace_back([callback] {
            callback->OnResultRows({CSearchHit{77, 1.0, 0}});
            callback->OnRowCount(1);
            callback->OnIndexSearchFinished();
        });
    }
    // Accepts library 12 only, but fills in the name in either case, so the return value is what
    // decides.
    bool Registe(uint libraryId, const QString&, QString& name) override {
        name = "Far";
        return libraryId == 12;
    }
    bool IsInContainer(qint64) override { return false; }
    bool GetFileSize(qint64, qint64&) override { return false; }
    bool GetFileText(qint64, QString&) override { return false; }
    // The prefix shows that a path came from this client and not from a local index.
    bool GetFilePath(qint64 fileId, QString& path, bool) override {
        path = QString("remote:%1").arg(fileId);
        return true;
    }
    bool GetFileInfo(qint64, SearchFileInfo&) override { return false; }
    bool GetArchiveIndex(qint64, int&) override { return false; }
    bool GetModifyTime(qint64, qint64&) override { return false; }
    bool GetSnippet(qint64, const QString&, int, QString&) override { return false; }
    bool GetContainer(qint64, qint64&, QString&, bool) override { return false; }
    bool GetRootContainer(qint64, qint64&, QString&, bool) override { return false; }

    std::atomic<quint64> m_hash{0};
    std::vector<std::thread> m_threads;
};

class LibrarySearchTest : public sxtest::FrontVolumesTest {
protected:
    // Leaves the library file in place for the test to start the manager, as the libraries are
    // read during loading. The documents other/a3.txt and misc/b2.txt also contain "report" but
    // lie outside each library's folders, so a search that ignored the folders would return them.
    void SetUp() override {
        FrontVolumesTest::SetUp();
        m_alpha = AddVolume("alpha", {{"docs/a1.txt", "report alpha"},
                                      {"top/a2.txt", "report top"},
                                      {"other/a3.txt", "report other"}});
        m_beta = AddVolume("beta", {{"docs/b1.txt", "report beta"}, {"misc/b2.txt", "report"}});
        LibraryInfo local;
        local.id = 11;
        local.share = true;
        local.password = ProtectLibraryPassword("secret");
        local.folders = QStringList{m_alpha + "/docs", m_beta + "/docs", m_alpha + "/top"};
        LibraryInfo open;  // shared without a password
        open.id = 0;
        open.share = true;
        open.folders = QStringList{m_alpha + "/docs"};
        LibraryInfo remote;
        remote.id = 12;
        remote.remote = true;
        remote.ip = "127.0.0.2";
        remote.port = 9923;
        remote.password = ProtectLibraryPassword("far");
        // Same ip and port as library 12 under another id, for the rule of one client per address.
        LibraryInfo sameAddress = remote;
        sameAddress.id = 13;
        LibraryInfo noAddress = remote;
        // Remote but without an ip, so no client is expected for it.
        noAddress.id = 14;
        noAddress.ip.clear();
        LibraryInfo unreadable = open;  // its stored password does not decrypt
        unreadable.id = 15;
        unreadable.password = QStringLiteral("00FF00FF");
        ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(),
                                     {local, open, remote, sameAddress, noAddress, unreadable}));
    }

    // The base class destroys the manager first, while the factory is still set. The factory
    // captures this fixture and must not outlive it, hence the reset.
    void TearDown() override {
        FrontVolumesTest::TearDown();
        SetRemoteSearchFactory(nullptr);
    }

    // Call this before StartManager, because clients are created while the manager loads. Each
    // address asked for is recorded, and the second reference in m_clients keeps a client alive
    // for inspection after the manager has dropped it.
    void UseFakeRemotes() {
        SetRemoteSearchFactory([this](const QString& address) {
            m_made << address;
            auto client = QSharedPointer<FakeRemote>::create();
            m_clients << client;
            return client.template staticCast<CRemoteSearch>();
        });
    }

    QString m_alpha;
    QString m_beta;
    QStringList m_made;
    QList<QSharedPointer<FakeRemote>> m_clients;
};

TEST_F(LibrarySearchTest, ALocalLibrarySearchesItsFoldersOnEachVolume) {
    StartManager();
    m_ui.Clear();
    m_mgr->SearchLibrary(11, "report", "*", "*", SEARCH_PHRASE, false, nullptr);
    ASSERT_TRUE(m_ui.WaitFinished());
    EXPECT_EQ(NamesOf(m_ui.Ids()), (QStringList{"docs/a1.txt", "docs/b1.txt", "top/a2.txt"}));
    EXPECT_EQ(m_ui.LastText().id, kTextSearchDone);
    EXPECT_EQ(m_ui.LastText().args.first(), "3");
    // The last text is the closing one, so the row count has to be looked for among all texts. It
    // reaches 3 only when two rows of alpha and one of beta are added up.
    bool sawFinalCount = false;
    for (const UiText& text : m_ui.Texts()) {
        sawFinalCount = sawFinalCount || (text.id == kTextRows && text.args.first() == "3");
    }
    EXPECT_TRUE(sawFinalCount) << "1116 once both announced searches reported";
}

TEST_F(LibrarySearchTest, LibraryQuestionsAndPasswords) {
    StartManager();
    QList<LibraryInfo> list;
    ASSERT_TRUE(m_mgr->GetLibraries(list));
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list.first().id, 0u) << "in id order";
    EXPECT_TRUE(m_mgr->CheckLibraryPasswordText(11, "secret"));
    EXPECT_TRUE(m_mgr->CheckLibraryPassword(11, Hash64("secret")));
    EXPECT_FALSE(m_mgr->CheckLibraryPasswordText(11, "Secret"));
    EXPECT_TRUE(m_mgr->CheckLibraryPasswordText(0, "")) << "shared without a password, confirmed";
    EXPECT_FALSE(m_mgr->CheckLibraryPasswordText(0, "guess"));
    // The stored password decodes to an empty string, yet an empty answer must not open the
    // library as it does for id 0, which has no password stored.
    EXPECT_FALSE(m_mgr->CheckLibraryPasswordText(15, "")) << "a password that does not decrypt";
    EXPECT_FALSE(m_mgr->CheckLibraryPasswordText(12, "far")) << "not ours to share";
    EXPECT_FALSE(m_mgr->CheckLibraryPasswordText(99, "secret"));

    // The preset value separates two kinds of refusal: a known local library clears the address,
    // while an unknown id leaves it untouched.
    QString address = "kept";
    EXPECT_FALSE(m_mgr->GetLibraryAddress(11, address));
    EXPECT_TRUE(address.isEmpty());
    EXPECT_TRUE(m_mgr->GetLibraryAddress(12, address));
    EXPECT_EQ(address, "127.0.0.2:9923");
    address = "kept";
    EXPECT_FALSE(m_mgr->GetLibraryAddress(99, address));
    EXPECT_EQ(address, "kept");
    EXPECT_TRUE(m_mgr->IsRemoteLibrary(12));
    EXPECT_FALSE(m_mgr->IsRemoteLibrary(11));
    EXPECT_FALSE(m_mgr->IsRemoteLibrary(0));
}

TEST_F(LibrarySearchTest, ARemoteLibraryWithoutClientEndsWithCodeEight) {
    // No factory is set in this test, so library 12 has an address but no client. The search must
    // still report its end, or the wait below would run into its time limit.
    StartManager();
    m_ui.Clear();
    m_mgr->SearchLibrary(12, "report", "*", "*", SEARCH_PHRASE, false, nullptr);
    ASSERT_TRUE(m_ui.WaitFinished());
    UiText failed;
    ASSERT_TRUE(SearchDoneText(8, failed));
    EXPECT_EQ(m_ui.LastText(), failed);
    QString path;
    // The last argument names the library, which sends the lookup to its remote client instead of
    // the local indexes.
    EXPECT_FALSE(m_mgr->GetFilePath(77, path, true, 12));
}

TEST_F(LibrarySearchTest, OneClientPerRemoteAddressAnswersSearchesAndLookups) {
    UseFakeRemotes();
    StartManager();
    EXPECT_EQ(m_made, QStringList{"127.0.0.2:9923"}) << "two libraries, one address";
    // Loading the libraries and creating clients again must reuse the client already held for the
    // address, so the factory is not called a second time.
    m_mgr->LoadLibraries();
    m_mgr->CreateRemoteClients();
    EXPECT_EQ(m_made.size(), 1);

    m_ui.Clear();
    // Searches through 13 although 12 comes first in the file: both share the one client, which
    // receives the hash of the plain password and not of its protected form.
    m_mgr->SearchLibrary(13, "report", "*", "*", SEARCH_PHRASE, false, nullptr);
    ASSERT_TRUE(m_ui.WaitFinished());
    EXPECT_EQ(m_ui.Ids(), QSet<qint64>{77});
    EXPECT_EQ(m_clients.first()->m_hash, Hash64("far"));
    QString path;
    EXPECT_TRUE(m_mgr->GetFilePath(77, path, true, 13));
    EXPECT_EQ(path, "remote:77");

    QString name;
    // This address is in no library record, so a client has to be made just to ask. The fake
    // accepts id 12, and the manager keeps no client for the address afterwards.
    EXPECT_TRUE(m_mgr->RegisterRemoteLibrary("127.0.0.3:9923", 12, "far", name));
    EXPECT_EQ(name, "Far");
    EXPECT_TRUE(m_mgr->GetRemoteSearch("127.0.0.3:9923").isNull()) << "a client for one call";
}

}  // namespace
