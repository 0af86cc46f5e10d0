// Start-up of usage reporting from the installation's settings: configured, the
// process posts with the installation's random client identity (kept in a private
// file); unconfigured (the default), it probes, posts and keeps nothing. Also the
// client identity file itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "ChildProcess.h"
#include "RecordingHttpServer.h"
#include "TestEnvironment.h"
#include "analytics/AnalyticsClientId.h"
#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "core/Startup.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

using sxtest::RecordingHttpServer;

// The mask 07777 keeps the set-uid, set-gid and sticky bits along with the permissions, so a stray
// one fails the comparison with 0600. A missing file gives -1, which equals no mode.
int FileMode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

QString IdFilePath() {
    return GetConfigPath(kAnalyticsClientIdFile);
}

class SetupAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        ASSERT_TRUE(m_server.Started());
        // The addresses are set before a test calls SetupAnalytics, so the reporting it starts can
        // reach only the local server.
        qputenv("SX_ANALYTICS_PROBE_URL", (m_server.BaseUrl() + "/").toUtf8());
        qputenv("SX_ANALYTICS_URL", m_server.BaseUrl().toUtf8());
        InitSettings();
        ASSERT_TRUE(IsSettingsInited());
    }
    // gtest calls TearDown even when SetUp ended with a fatal failure, so ReleaseSettings has to
    // cope with settings that were not initialised.
    void TearDown() override { ReleaseSettings(); }

    RecordingHttpServer m_server;
};

}  // namespace

TEST_F(SetupAnalyticsTest, ConfiguredInstallationReportsWithItsOwnClientId) {
    ASSERT_TRUE(SetSettingValue(kSettingAnalyticsId, "G-ABCDEF1234"));
    // Both values are stored before SetupAnalytics runs, since it takes the configuration from the
    // settings at that moment.
    ASSERT_TRUE(SetSettingValue(kSettingAnalyticsSecret, "0123456789abcdefghijkl"));
    SetupAnalytics();
    GAnalytics::instance()->sendEvent("index_service", QString("start"));
    ASSERT_TRUE(GAnalytics::instance()->waitForSent(10000));

    const QList<sxtest::HttpRequestRecord> posts = m_server.Requests("POST");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].target,
              "/mp/collect?measurement_id=G-ABCDEF1234&api_secret=0123456789abcdefghijkl");
    const QString clientId =
        QJsonDocument::fromJson(posts[0].body).object().value("client_id").toString();
    // QUuid is null for text it cannot parse, so this checks the form of the id without knowing
    // its random value.
    EXPECT_FALSE(QUuid(clientId).isNull());
    // The file holds exactly the id, without a line end, and it is the same id that was sent.
    EXPECT_EQ(QString::fromLatin1(sxtest::ReadFile(IdFilePath())), clientId);
    EXPECT_EQ(FileMode(IdFilePath()), 0600);
}

TEST_F(SetupAnalyticsTest, DefaultInstallationProbesSendsAndKeepsNothing) {
    SetupAnalytics();
    GAnalytics::instance()->sendEvent("index_service", QString("start"));
    EXPECT_TRUE(GAnalytics::instance()->waitForSent(100));
    EXPECT_TRUE(m_server.Requests().isEmpty());
    // The identity file is made only once reporting is configured; an unconfigured start must not
    // leave one behind.
    EXPECT_FALSE(QFileInfo::exists(IdFilePath()));
}

TEST(AnalyticsClientIdTest, MadeOnceKeptPrivateAndReplacedWhenDamaged) {
    const QString first = GetAnalyticsClientId();
    // 32 hexadecimal digits and 4 hyphens, without braces.
    EXPECT_EQ(first.size(), 36);
    // The round trip through QUuid also fixes the spelling: toString writes lower case, so an id
    // in upper case would fail.
    EXPECT_EQ(QUuid(first).toString(QUuid::WithoutBraces), first);
    EXPECT_EQ(FileMode(IdFilePath()), 0600);
    EXPECT_EQ(GetAnalyticsClientId(), first);

    // Empty, wrong in length and form, right in length but not hexadecimal, and a valid id with a
    // line end, which makes it 37 bytes. The last shows that the content is not trimmed before it
    // is judged.
    const QByteArray damaged[] = {"", "not an id", QByteArray(36, 'x'), first.toLatin1() + "\n"};
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.toStdString());
        // Removing the file first keeps the private mode of the earlier one from carrying over to
        // the damaged one, so the 0600 below has to come from the replacement.
        ASSERT_TRUE(QFile::remove(IdFilePath()));
        ASSERT_TRUE(sxtest::WriteFile(IdFilePath(), content));
        const QString replaced = GetAnalyticsClientId();
        EXPECT_EQ(replaced.size(), 36);
        EXPECT_FALSE(QUuid(replaced).isNull());
        EXPECT_EQ(QString::fromLatin1(sxtest::ReadFile(IdFilePath())), replaced);
        EXPECT_EQ(FileMode(IdFilePath()), 0600);
    }
}
