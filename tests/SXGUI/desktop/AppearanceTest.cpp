// Desktop detection and the application's look: the product-name tests, the
// dark-theme question put to a stand-in "gsettings" on PATH, the start theme, and
// the style sheet with its font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>

#include "TestEnvironment.h"
#include "desktop/Appearance.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Puts a stand-in gsettings first on PATH and plays a desktop by its product name.
// The stand-in writes its arguments to a file and prints the answer it was given.
class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = sxtest::MakeTempDir("gsettings");
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", (m_dir + ":").toUtf8() + m_oldPath);
    }
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // Settings are released only if the test opened them.
    void TearDown() override {
        qputenv("PATH", m_oldPath);
        qunsetenv("SX_PRODUCT_NAME");
        if (IsSettingsInited()) {
            ReleaseSettings();
        }
    }

    // The stand-in answers with answer; script runs before it answers.
    void FakeGsettings(const QString& answer, const QString& before = QString()) {
        const QString path = m_dir + "/gsettings";
        // The arguments are saved before the extra script runs, so even a call that hangs leaves a
        // record. The answer keeps its single quotes, as gsettings prints strings with them.
        const QString script = "#!/bin/sh\nprintf '%s ' \"$@\" > '" + ArgsFile() + "'\n" + before +
                               "\necho \"" + answer + "\"\n";
        ASSERT_TRUE(sxtest::WriteFile(path, script.toUtf8()));
        // Without the execute permission the file would not be run as a program from PATH.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString ArgsFile() const { return m_dir + "/args"; }
    QString AskedArgs() const { return QString::fromUtf8(sxtest::ReadFile(ArgsFile())).trimmed(); }

    QString m_dir;
    QByteArray m_oldPath;
};

TEST_F(AppearanceTest, ProductNameWordsMatchTheLowerCasedName) {
    struct Case {
        const char* name;
        bool server, kylin, uos, deepin, ubuntu;
    };
    const Case kCases[] = {
        {"UOS Desktop 20 Professional", false, false, true, false, false},
        {"Chaos", false, false, false, false, false},  // ends in "uos", no blank
        {"Kylin V10 SP1", false, true, false, false, false},
        {"Kylin Linux Advanced Server V10", true, true, false, false, false},
        {"Deepin 20.9", false, false, false, true, false},
        {"Ubuntu 22.04.3 LTS", false, false, false, false, true},
        {"Fedora Linux 39 (Workstation Edition)", false, false, false, false, false},
    };
    for (const Case& c : kCases) {
        // The name changes within one process, so the functions must read the variable on each
        // call and keep no earlier result.
        qputenv("SX_PRODUCT_NAME", c.name);
        EXPECT_EQ(UtilGui::IsServer(), c.server) << c.name;
        EXPECT_EQ(UtilGui::IsKylin(), c.kylin) << c.name;
        EXPECT_EQ(UtilGui::IsUos(), c.uos) << c.name;
        EXPECT_EQ(UtilGui::IsDeepin(), c.deepin) << c.name;
        EXPECT_EQ(UtilGui::IsUbuntu(), c.ubuntu) << c.name;
    }
}

TEST_F(AppearanceTest, EachDesktopIsAskedItsOwnQuestion) {
    struct Case {
        const char* name;
        const char* answer;
        const char* asked;  // empty: gsettings must not run
        bool dark;
    };
    const Case kCases[] = {
        {"UOS Desktop 20 Professional", "'deepin-dark'", "get com.deepin.dde.appearance gtk-theme",
         true},
        {"Deepin 20.9", "'deepin'", "get com.deepin.dde.appearance gtk-theme", false},
        {"Kylin V10 SP1", "'ukui-dark'", "get org.ukui.style style-name", true},
        {"Kylin Linux Advanced Server V10", "'ukui-dark'", "", false},
        {"Kylin Server (Ubuntu based)", "'Adwaita-Dark'",
         "get org.gnome.desktop.interface gtk-theme", true},
        {"Ubuntu 22.04.3 LTS", "'Adwaita-Dark'", "get org.gnome.desktop.interface gtk-theme", true},
        {"Ubuntu 22.04.3 LTS", "'Yaru'", "get org.gnome.desktop.interface gtk-theme", false},
        {"Fedora Linux 39", "'Adwaita-dark'", "", false},
    };
    for (const Case& c : kCases) {
        // Arguments left by the previous case would look like a call: the Kylin server, which must
        // ask nothing, follows a Kylin desktop that did ask.
        QFile::remove(ArgsFile());
        FakeGsettings(c.answer);
        qputenv("SX_PRODUCT_NAME", c.name);
        EXPECT_EQ(UtilGui::IsSystemDarkTheme(), c.dark) << c.name;
        EXPECT_EQ(AskedArgs(), QString(c.asked)) << c.name;
    }
}

TEST_F(AppearanceTest, MissingOrHangingGsettingsMeansLight) {
    qputenv("SX_PRODUCT_NAME", "Ubuntu 22.04");
    qputenv("PATH", m_dir.toUtf8());  // no gsettings anywhere
    EXPECT_FALSE(UtilGui::IsSystemDarkTheme());

    // The old PATH is needed again because the script itself has to find "sleep".
    qputenv("PATH", (m_dir + ":").toUtf8() + m_oldPath);
    FakeGsettings("'Adwaita-dark'", "sleep 30");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(UtilGui::IsSystemDarkTheme());
    // 2 s for the answer; the bound only guards against waiting for the sleep.
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(AppearanceTest, SavedThemeWinsWhenInRangeElseTheDesktopDecides) {
    InitSettings();
    FakeGsettings("'Adwaita-dark'");
    qputenv("SX_PRODUCT_NAME", "Ubuntu 22.04");
    EXPECT_EQ(UtilGui::GetSavedTheme(), 2);  // nothing saved: dark desktop
    struct Case {
        const char* saved;
        int expected;
    };
    // "7" and "-1" are out of range, so the dark desktop decides and gives 2. "dark" is no number
    // and comes out as 0, which is in range and therefore wins over the desktop.
    const Case kCases[] = {{"2", 2}, {"1", 1}, {"0", 0}, {"7", 2}, {"-1", 2}, {"dark", 0}};
    for (const Case& c : kCases) {
        ASSERT_TRUE(SetSettingValue(kSettingUiTheme, c.saved));
        EXPECT_EQ(UtilGui::GetSavedTheme(), c.expected) << c.saved;
    }
    // The same "7" that gave 2 on the dark desktop now gives 1, so the fallback is worked out on
    // each call.
    qputenv("SX_PRODUCT_NAME", "Fedora Linux 39");
    ASSERT_TRUE(SetSettingValue(kSettingUiTheme, "7"));
    EXPECT_EQ(UtilGui::GetSavedTheme(), 1);  // a desktop that is not asked is light
}

TEST_F(AppearanceTest, StyleSheetSetsTenPointsAndNoSheetNinePoints) {
    const QString sheet = m_dir + "/sheet.qss";
    // The length is given because the text holds a null byte in the middle: 22 characters, the
    // null, 8 more characters and the literal's closing null make 32. Only the 22 before the first
    // null may become the style sheet.
    ASSERT_TRUE(sxtest::WriteFile(sheet, QByteArray("QLabel { color: red; }\0QLabel {", 32)));
    UtilGui::ApplyStyleSheet(sheet, "DejaVu Serif");
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
    EXPECT_EQ(QApplication::font().pointSizeF(), 10.0);
    EXPECT_EQ(QApplication::font().family(), "DejaVu Serif");

    // The red sheet is still in force when the loop starts, so the first round shows that an empty
    // path clears it. A missing file must end the same way, with the given font still applied.
    for (const QString& path : {QString(), m_dir + "/missing.qss"}) {
        UtilGui::ApplyStyleSheet(path, "DejaVu Sans");
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << path.toStdString();
        EXPECT_EQ(QApplication::font().pointSizeF(), 9.0);
        EXPECT_EQ(QApplication::font().family(), "DejaVu Sans");
    }
    EXPECT_FALSE(UtilGui::GetSystemFontFamily().isEmpty());
}

}  // namespace
