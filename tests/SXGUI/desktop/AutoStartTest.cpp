// The login entry: its four lines (UTF-8 whatever the locale, every word quoted
// and escaped), the flatpak form and the ids that are refused, and the file
// written and removed in the user's autostart folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "desktop/AutoStart.h"
#include "system/SystemUtil.h"

namespace {

// Covers the login entry in three steps: the text built from a described launch, the id check on
// its own, and the real file under a temporary config folder. The first test hands the result of
// DescribeLaunch straight to FormatAutoStartEntry, so its expected bytes depend on both. The last
// test changes XDG_CONFIG_HOME for the whole process and sets it back at its end, because later
// tests share that environment.
TEST(AutoStartTest, EntryTextQuotesAndEscapesEveryWord) {
    const struct {
        const char* name;
        LaunchIdentity launch;
        // Exec text is escaped twice, first as a quoted word and then as an entry value: a dollar
        // becomes \$ and then \\$, one backslash becomes two and then four. A percent is doubled
        // because a single one starts a field code. A line feed only needs the value step and
        // becomes \n.
        const char* expected;
    } cases[] = {
        {"non-ASCII path with a blank",
         DescribeLaunch(false, QString(), QString::fromUtf8("/opt/Sörlix ünd/sxgui")),
         "[Desktop Entry]\nName=sxgui\nExec=\"/opt/S\xc3\xb6rlix \xc3\xbcnd/sxgui\" /a\n"
         "Type=Application\n"},
        {"quotes, dollar, backslash and percent",
         DescribeLaunch(false, QString(), QStringLiteral("/x/a\"$`\\%b/sxgui")),
         "[Desktop Entry]\nName=sxgui\nExec=\"/x/a\\\\\"\\\\$\\\\`\\\\\\\\%%b/sxgui\" /a\n"
         "Type=Application\n"},
        {"flatpak",
         DescribeLaunch(true, QStringLiteral("com.quorin.serlix"),
                        QStringLiteral("/app/bin/sxgui")),
         "[Desktop Entry]\nName=com.quorin.serlix\nExec=\"flatpak\" \"run\" \"com.quorin.serlix\" "
         "/a\nType=Application\n"},
        {"a line feed in the name stays in its line",
         DescribeLaunch(false, QString(), QStringLiteral("/x/sx\ngui")),
         "[Desktop Entry]\nName=sx\\ngui\nExec=\"/x/sx\\ngui\" /a\nType=Application\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatAutoStartEntry(c.launch.appId, c.launch.launchWords, "/a"),
                  QByteArray(c.expected));
    }
}

TEST(AutoStartTest, FlatpakIdsAreReverseDnsNamesOnly) {
    for (const char* id : {"com.quorin.serlix", "org.example.App_2-x"}) {
        EXPECT_TRUE(IsValidFlatpakId(QString::fromLatin1(id))) << id;
    }
    // The id "a\nName=x" carries text shaped like a further entry line.
    for (const char* id : {"", "../../x", "a b", "a;b", "a\nName=x", "a/b", "a\"b"}) {
        EXPECT_FALSE(IsValidFlatpakId(QString::fromLatin1(id))) << id;
    }
}

// XDG_CONFIG_HOME names an existing folder without "autostart": it is created.
TEST(AutoStartTest, EnableWritesTheEntryAndDisableRemovesIt) {
    const QString config = sxtest::MakeTempDir(QStringLiteral("config"));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // The entry is named after the running program, here the test binary, so the path is derived
    // and not fixed.
    const QString entry =
        config + "/autostart/" + QFileInfo(GetProgramFilePath()).fileName() + ".desktop";
    EXPECT_FALSE(IsAutoStartEnabled());
    SetAutoStart(true, QStringLiteral("/a"));
    EXPECT_TRUE(IsAutoStartEnabled());
    const QByteArray text = sxtest::ReadFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nName=")) << text.constData();
    EXPECT_TRUE(text.contains("\nExec=" + QuoteExecWord(GetProgramFilePath()).toUtf8() + " /a\n"));
    EXPECT_TRUE(text.endsWith("\nType=Application\n"));
    // Qt reports the current user's rights as separate User flags beside the Owner ones. With
    // those masked out, exactly 0600 must remain, so a group or other bit fails the check.
    EXPECT_EQ(QFile::permissions(entry) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    SetAutoStart(false, QString());
    EXPECT_FALSE(IsAutoStartEnabled());
    EXPECT_FALSE(QFile::exists(entry));
    SetAutoStart(false, QString());  // nothing to remove: nothing happens
    EXPECT_FALSE(QFile::exists(entry));
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
