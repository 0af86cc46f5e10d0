// The remote-search server over the real search manager and two indexed test
// volumes, driven by a raw peer over loopback: the stream of a library search
// over both drive indexes, the refusals and their codes, and which file texts a
// peer may read (only ids an accepted search handed it, while the library stays
// shared under the same password), and the bar after five failed checks.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "FrontVolumes.h"
#include "RawPeer.h"
#include "RemoteSearch.pb.h"
#include "front/Hash64.h"
#include "front/SearchMgr.h"
#include "grpc/SearchMgrBackEnd.h"
#include "grpc/SxGrpcService.h"
#include "library/LibraryFile.h"

namespace {

using sxtest::HexOf;
using sxtest::RunRawPeer;

// Tests the service with a real search manager behind it, over files on two test volumes. The
// fixture writes four libraries, starts the manager, wraps it in the back end and starts the
// service on a free port. Unary and Stream send serialized requests through the Python peer, and
// replies come back as hex that is compared directly or parsed. WriteLibraries can be called again
// in mid-test to change sharing or the password under a running server.
const QString kService = "/RemoteSearch.SearchEngine/";
// Each id stands for one library from WriteLibraries, and each of the last three differs from the
// first in the one point its test case needs.
constexpr uint kShared = 11;
constexpr uint kNothingToSearch = 15;
constexpr uint kUnshared = 16;
constexpr uint kUnreadablePassword = 17;

// Takes the plain password and sends its hash, whereas RegisteRequest below expects a password
// already in protected form.
std::string SearchRequest(uint libraryId, const QString& password, const char* pattern) {
    RemoteSearch::SearchRequest request;
    request.set_search_id(1);
    request.set_library_id(libraryId);
    request.set_library_passwd_hash(Hash64(password));
    request.set_search_type(1);
    request.set_search_pattern(pattern);
    return request.SerializeAsString();
}

std::string RegisteRequest(uint libraryId, const QString& protectedPassword) {
    RemoteSearch::RegisteRequest request;
    request.set_library_id(libraryId);
    request.set_library_passwd(protectedPassword.toStdString());
    return request.SerializeAsString();
}

// The same bytes serve GetInfo as well: the wire carries field numbers and no message type name.
std::string FileRequest(qint64 fileId) {
    RemoteSearch::GetTextRequest request;
    request.set_file_id(fileId);
    return request.SerializeAsString();
}

class RemoteServerTest : public sxtest::FrontVolumesTest {
protected:
    void SetUp() override {
        FrontVolumesTest::SetUp();
        // All four files contain "report", but only the docs folders belong to the shared library.
        // The files under top and other would show up as extra hits if the folder limit failed.
        m_alpha = AddVolume("alpha", {{"docs/a1.txt", "report alpha"},
                                      {"top/a2.txt", "report top"},
                                      {"other/a3.txt", "report other"}});
        m_beta = AddVolume("beta", {{"docs/b1.txt", "report beta"}});
        // The manager does not exist yet, so this call only writes the file; StartManager comes
        // after it.
        WriteLibraries(true, "secret");
        StartManager();
        m_backEnd = std::make_unique<CSearchMgrBackEnd>(m_mgr.get());
        m_service = std::make_unique<CSxGrpcService>(m_backEnd.get());
        m_service->Start("0.0.0.0", "0");
        ASSERT_TRUE(m_service->IsRunning());
        m_target = sxtest::Target4(m_service->BoundPort());
    }

    void TearDown() override {
        // The service ends before the base class tears down, so no call can still be running on
        // the manager.
        m_service.reset();
        FrontVolumesTest::TearDown();
    }

    // The share argument affects only kShared. The password also goes to the copies, except the
    // one whose stored form is unreadable.
    void WriteLibraries(bool share, const QString& password) {
        LibraryInfo shared;
        shared.id = kShared;
        shared.title = "Shared";
        shared.share = share;
        shared.password = ProtectLibraryPassword(password);
        shared.folders = QStringList{m_alpha + "/docs", m_beta + "/docs"};
        LibraryInfo nothing = shared;
        nothing.id = kNothingToSearch;
        nothing.share = true;
        nothing.folders = QStringList{"/nonexistent-serlix-folder"};
        LibraryInfo unshared = nothing;
        unshared.id = kUnshared;
        unshared.share = false;
        // The real folders are put back, so a refusal of this library must come from its share
        // flag and not from having nothing to search.
        unshared.folders = shared.folders;
        LibraryInfo unreadable = nothing;
        unreadable.id = kUnreadablePassword;
        unreadable.password = "ZZ0102";  // not a protected form under the library key
        unreadable.folders = shared.folders;
        ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), {shared, nothing, unshared, unreadable}));
        // On a running server the new file has no effect until the manager loads it again.
        if (m_mgr) {
            m_mgr->LoadLibraries();
        }
    }

    QJsonObject Unary(const QString& method, const std::string& request) {
        return RunRawPeer({"unary", m_target, kService + method, HexOf(request)});
    }
    QJsonObject Stream(const std::string& request) {
        return RunRawPeer({"stream", m_target, kService + "Search", HexOf(request)});
    }
    // A refused read arrives as an empty reply, which parses to empty text. An empty result
    // therefore means little alone, and the tests set it against a read of the same id that does
    // return text.
    QString Text(qint64 fileId) {
        RemoteSearch::GetTextReply reply;
        reply.ParseFromString(
            sxtest::BytesOf(Unary("GetText", FileRequest(fileId))["reply"].toString()));
        return QString::fromStdString(reply.text());
    }

    QString m_alpha;
    QString m_beta;
    std::unique_ptr<CSearchMgrBackEnd> m_backEnd;
    std::unique_ptr<CSxGrpcService> m_service;
    QString m_target;
};

TEST_F(RemoteServerTest, ALibrarySearchOverTwoDriveIndexesStreamsInOrder) {
    const QJsonObject out = Stream(SearchRequest(kShared, "secret", "report"));
    EXPECT_EQ(out["status"].toString(), "OK");
    const QJsonArray messages = out["messages"].toArray();
    ASSERT_GE(messages.size(), 4);
    EXPECT_EQ(messages.first().toString(), "1802") << "searches_started 2";
    EXPECT_EQ(messages[messages.size() - 2].toString(), "1000") << "row_count 0, present";
    // A code of 0 is not written and no content is set, so the closing message has no bytes at
    // all.
    EXPECT_EQ(messages.last().toString(), "") << "the last message: code 0, no content";
    int rowCounts = 0;
    QSet<qint64> hits;
    // Skips the first message and the last two, which were checked above. With seven messages,
    // that leaves indexes 1 to 4. The two index searches may interleave, so the loop counts and
    // collects without expecting an order.
    for (int i = 1; i < messages.size() - 2; ++i) {
        RemoteSearch::SearchReply reply;
        ASSERT_TRUE(reply.ParseFromString(sxtest::BytesOf(messages[i].toString())));
        EXPECT_EQ(reply.code(), 0);
        if (reply.content_case() == RemoteSearch::SearchReply::kRowCount) {
            ++rowCounts;
            continue;
        }
        ASSERT_EQ(reply.content_case(), RemoteSearch::SearchReply::kSearchHits);
        for (const RemoteSearch::SearchHit& hit : reply.search_hits().hits()) {
            hits.insert(hit.file_id());
            // The server sends hits without a library id; the client's rows carry the id of the
            // library it searched.
            EXPECT_EQ(hit.library_id(), 0u);
        }
    }
    EXPECT_EQ(rowCounts, 2) << "one row count per index search";
    // One file from each volume, which shows that both indexes took part and that the matching
    // files outside docs stayed out.
    EXPECT_EQ(NamesOf(hits), (QStringList{"docs/a1.txt", "docs/b1.txt"}));
}

TEST_F(RemoteServerTest, RefusalsTravelAsCodesAndUnknownPathsAsUnimplemented) {
    struct Case {
        const char* name;
        QString method;
        std::string request;
        QString status;
        QString reply;  // unary: the reply; stream: its messages joined with ","
    };
    // In the replies, 080a is field 1 with value 10, the refusal code, and 0809 is code 9, for a
    // library whose only folder does not exist. The accepted registration returns field 2 with
    // length 6 and the title. A barred address also gets 080a, so a bar setting in partway does
    // not change what the later cases expect, but an accepted case added at the end could fail.
    const Case cases[] = {
        // Accepted ones first: the refusals below bar the address for a minute.
        {"accepted registration", "Registe",
         RegisteRequest(kShared, ProtectLibraryPassword("secret")), "OK", HexOf("\x12\x06Shared")},
        {"nothing to search", "Search", SearchRequest(kNothingToSearch, "secret", "report"), "OK",
         "0809"},
        {"Register spelt out", "Register", RegisteRequest(kShared, ""), "UNIMPLEMENTED", ""},
        {"lower-case method", "registe", RegisteRequest(kShared, ""), "UNIMPLEMENTED", ""},
        {"empty registration", "Registe", "", "OK", "080a"},
        {"wrong password", "Registe", RegisteRequest(kShared, ProtectLibraryPassword("guess")),
         "OK", "080a"},
        {"unshared library", "Search", SearchRequest(kUnshared, "secret", "report"), "OK", "080a"},
        {"wrong hash", "Search", SearchRequest(kShared, "guess", "report"), "OK", "080a"},
        {"unreadable stored password, hash 0", "Search",
         SearchRequest(kUnreadablePassword, "", "report"), "OK", "080a"},
        {"unreadable stored password, no password", "Registe",
         RegisteRequest(kUnreadablePassword, ""), "OK", "080a"},
    };
    for (const Case& c : cases) {
        QJsonObject out;
        QString reply;
        // Search answers with a stream. Joining its messages gives a lone refusal the same text as
        // a unary reply, so one comparison serves both kinds.
        if (c.method == "Search") {
            out = Stream(c.request);
            QStringList messages;
            for (const QJsonValue& message : out["messages"].toArray()) {
                messages << message.toString();
            }
            reply = messages.join(',');
        } else {
            out = Unary(c.method, c.request);
            reply = out["reply"].toString();
        }
        EXPECT_EQ(out["status"].toString(), c.status) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
    }
}

TEST_F(RemoteServerTest, TextsOnlyForIdsAnAcceptedSearchHandedOut) {
    // Both files are on the alpha volume and contain the search word; only the first lies in a
    // shared folder, so only its id is handed out.
    const qint64 handed = IdOf(m_alpha, "docs/a1.txt");
    const qint64 outside = IdOf(m_alpha, "other/a3.txt");
    EXPECT_EQ(Text(handed), "") << "before any search";
    // File details are held back just like the text until a search has handed out the id.
    EXPECT_EQ(Unary("GetInfo", FileRequest(handed))["reply"].toString(), "");

    ASSERT_EQ(Stream(SearchRequest(kShared, "secret", "report"))["status"].toString(), "OK");
    EXPECT_EQ(Text(handed), "report alpha");
    EXPECT_EQ(Text(outside), "") << "never handed out";
    RemoteSearch::GetInfoReply info;
    ASSERT_TRUE(info.ParseFromString(
        sxtest::BytesOf(Unary("GetInfo", FileRequest(handed))["reply"].toString())));
    ASSERT_TRUE(info.has_file_info());
    EXPECT_EQ(info.file_info().file_id(), handed);
    EXPECT_TRUE(QString::fromStdString(info.file_info().file_path()).endsWith("docs/a1.txt"));
    EXPECT_EQ(info.file_info().archive_index(), -1);

    // No new search runs from here on, so each read tests whether an id handed out earlier still
    // counts. The steps change one thing at a time: sharing goes off, then comes back with another
    // password, then the old password returns and the first search's permission holds again.
    WriteLibraries(false, "secret");
    EXPECT_EQ(Text(handed), "") << "after unsharing";
    WriteLibraries(true, "changed");
    EXPECT_EQ(Text(handed), "") << "after a password change";
    WriteLibraries(true, "secret");
    EXPECT_EQ(Text(handed), "report alpha") << "shared again under the same password";
}

TEST_F(RemoteServerTest, TheSixthCheckInAMinuteIsRefusedEvenWithTheRightPassword) {
    // Each call starts a new peer process and so a new connection. The failures must therefore be
    // counted by something that outlasts a connection, such as the peer's address.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(
            Unary("Registe", RegisteRequest(kShared, ProtectLibraryPassword("guess")))["reply"]
                .toString(),
            "080a");
    }
    EXPECT_EQ(Unary("Registe", RegisteRequest(kShared, ProtectLibraryPassword("secret")))["reply"]
                  .toString(),
              "080a");
    // The bar covers searches too. An accepted search sends at least four messages, so a single
    // one is the refusal.
    EXPECT_EQ(Stream(SearchRequest(kShared, "secret", "report"))["messages"].toArray().size(), 1);
}

}  // namespace
