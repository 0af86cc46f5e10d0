// The update check against a local HTTP server: newer and same builds, a forced
// release (shown and opened, never quitting), error statuses and pages, a first
// address that times out, and no request at all while no address is set. Also
// which addresses count as usable.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>

#include "ModalDriver.h"
#include "RecordingHttpServer.h"
#include "UrlCapture.h"
#include "WindowTestSetup.h"
#include "settings/SettingAccess.h"
#include "window/UpdateCheck.h"
#include "window/WebAddresses.h"

namespace {

// The fixture's tests put addresses into the settings, give a local server a release description
// to hand out, and run the check through Check, which returns the text ids of the boxes that came
// up. They compare those ids, and often the requests the server recorded, with what is expected.
// Body and statuses must be in place before Check runs, because the request happens inside it. The
// last test uses neither server nor settings and asks CWebAddresses directly.
constexpr char kSite[] = "https://serlix.test/";

// Only Build and Force vary: Description(2399, true) holds the lines Build=2399 and Force=true.
// The URL differs from kSite, so a test can tell which of the two addresses was opened.
QByteArray Description(int build, bool force = false) {
    return "[Release]\nBuild=" + QByteArray::number(build) +
           "\nMajor=1\nMinor=4\nForce=" + (force ? "true" : "false") +
           "\nDate=1700000000\nURL=https://serlix.test/get\n";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        InitSettings();
        ASSERT_TRUE(m_server.Started());
        Answer(m_server);
    }
    void TearDown() override {
        // Emptied while the settings are still open, so no address from this test remains for one
        // that expects none.
        for (const char* key : {kSettingUpdateUrl, kSettingUpdateUrl2, kSettingHomePageUrl}) {
            SetSettingValue(QString::fromLatin1(key), QString());
        }
        ReleaseSettings();
    }

    // The server answers the next requests with 200 (its default is 204, no body).
    static void Answer(sxtest::RecordingHttpServer& server) {
        // Eight is ample: a test that keeps these statuses makes at most four requests.
        server.SetStatuses(QVector<int>(8, 200).toList());
    }

    static void Set(const char* key, const QString& value) {
        // A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
        ASSERT_TRUE(SetSettingValue(QString::fromLatin1(key), value));
    }

    // The text ids of the boxes shown by one check.
    QList<QStringList> Check(bool bAuto) {
        // Must exist before Run, since it records the boxes opened meanwhile. A new driver for
        // each call keeps the boxes of earlier checks out of the result.
        sxtest::ModalDriver driver;
        CUpdateCheck::Run(bAuto);
        QList<QStringList> ids;
        for (const sxtest::ModalRecord& record : driver.Records()) {
            ids << record.textIds;
        }
        return ids;
    }

    sxtest::RecordingHttpServer m_server;
};

TEST_F(UpdateCheckTest, NothingIsAskedWithoutAnAddress) {
    m_server.SetBody(Description(2399));
    EXPECT_TRUE(Check(true).isEmpty());
    EXPECT_TRUE(Check(false).isEmpty());
    // Plain http to another host is no address either.
    Set(kSettingUpdateUrl, QStringLiteral("http://serlix.test/update.ini"));
    EXPECT_TRUE(Check(false).isEmpty());
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(UpdateCheckTest, OnlyANewerBuildIsAnnounced) {
    Set(kSettingUpdateUrl, m_server.BaseUrl() + "/update.ini");
    Set(kSettingHomePageUrl, QString::fromLatin1(kSite));
    m_server.SetBody(Description(CUpdateCheck::kBuild));
    EXPECT_TRUE(Check(true).isEmpty());
    // With an equal build the automatic check stays silent, while the one asked for by hand still
    // reports its result.
    EXPECT_EQ(Check(false), QList<QStringList>({{"1058", "1059"}}));
    m_server.SetBody(Description(2399));
    EXPECT_EQ(Check(true), QList<QStringList>({{"1056", "1057"}}));
    EXPECT_EQ(Check(false), QList<QStringList>({{"1056", "1057"}}));
    // Two checks for each of the two builds make four requests, so no answer is reused. The ASSERT
    // also guards the first() calls below.
    ASSERT_EQ(m_server.Requests().size(), 4);
    EXPECT_EQ(m_server.Requests().first().method, QByteArray("GET"));
    EXPECT_EQ(m_server.Requests().first().target, QByteArray("/update.ini"));
}

TEST_F(UpdateCheckTest, AForcedReleaseOpensTheSiteButNeverQuits) {
    Set(kSettingUpdateUrl, m_server.BaseUrl());
    Set(kSettingHomePageUrl, QString::fromLatin1(kSite));
    m_server.SetBody(Description(2399, true));
    sxtest::UrlCapture urls;
    // Even the automatic check shows the box, with text 1175 in place of 1057. The address opened
    // is the home page setting, not the URL in the description.
    EXPECT_EQ(Check(true), QList<QStringList>({{"1056", "1175"}}));
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls().first(), QUrl(QString::fromLatin1(kSite)));
    EXPECT_FALSE(QCoreApplication::closingDown());
}

TEST_F(UpdateCheckTest, ErrorStatusesAndPagesAreFailures) {
    Set(kSettingUpdateUrl, m_server.BaseUrl());
    struct Case {
        int status;
        QByteArray body;
    };
    // The first two bodies announce a newer build, so only the status can make them fail; the last
    // two have a good status and no usable description.
    const Case cases[] = {{404, Description(2399)},
                          {500, Description(2399)},
                          {200, "<html><body>Not here</body></html>"},
                          {200, QByteArray()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        m_server.SetBody(c.body);
        // One status for each of the two checks below.
        m_server.SetStatuses({c.status, c.status});
        EXPECT_TRUE(Check(true).isEmpty());
        EXPECT_EQ(Check(false), QList<QStringList>({{"1012", "1055"}}));
    }
}

TEST_F(UpdateCheckTest, ASilentFirstAddressGivesWayToTheSecond) {
    sxtest::RecordingHttpServer second;
    ASSERT_TRUE(second.Started());
    Set(kSettingUpdateUrl, m_server.BaseUrl() + "/slow");
    Set(kSettingUpdateUrl2, second.BaseUrl() + "/fallback");
    m_server.SetStatuses({0});  // never answered
    second.SetBody(Description(2399));
    Answer(second);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Check(false), QList<QStringList>({{"1056", "1057"}}));
    // The wait must come from the first address's timeout; 100 ms are allowed for timer
    // inaccuracy.
    EXPECT_GE(timer.elapsed(), CUpdateCheck::kFetchTimeoutMs - 100);
    EXPECT_EQ(m_server.Requests().size(), 1);
    EXPECT_EQ(second.Requests().size(), 1);
}

TEST(WebAddressesTest, OnlyHttpsOrLoopbackHttpIsUsable) {
    const struct {
        const char* address;
        bool usable;
    } cases[] = {
        {"https://serlix.test/update.ini", true},
        {"http://127.0.0.1:8080/u", true},
        {"http://127.9.9.9/u", true},
        {"http://localhost:1/u", true},
        {"http://[::1]:80/u", true},
        {"http://serlix.test/update.ini", false},
        {"http://10.0.0.1/u", false},
        {"ftp://serlix.test/u", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"", false},
        {"serlix.test", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWebAddresses::IsUsable(QString::fromLatin1(c.address)), c.usable) << c.address;
    }
}

}  // namespace
