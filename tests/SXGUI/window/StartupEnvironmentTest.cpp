// High-DPI set-up: with the fit-DPI setting off Qt is kept from scaling through
// QT_SCALE_FACTOR "1"; with it on the variable is left alone. The start-up log
// writes its 21 one-value lines from "main" and makes the data root's folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "StdoutCapture.h"
#include "core/AppPath.h"

#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/StartupEnvironment.h"

namespace {

void StoreFitDpi(const char* value) {
    InitSettings();
    ASSERT_TRUE(SetSettingValue(QString::fromLatin1(kSettingFitDpi), QString::fromLatin1(value)));
    ReleaseSettings();
}

TEST(StartupEnvironmentTest, FitDpiOffFixesTheScaleFactor) {
    qunsetenv("QT_SCALE_FACTOR");
    StoreFitDpi("0");
    SetupHighDpi();
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "1");
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling));

    qunsetenv("QT_SCALE_FACTOR");
    StoreFitDpi("1");
    SetupHighDpi();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
}

TEST(StartupEnvironmentTest, TheStartupLogHasOneLinePerValue) {
    sxtest::StdoutCapture out;
    logStartupEnvironment();
    const QStringList lines = out.LinesContaining(QStringLiteral(": main]"));
    ASSERT_EQ(lines.size(), 21) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("Component: OCR")));
    EXPECT_TRUE(lines.at(10).endsWith(QString::number(QCoreApplication::applicationPid())));
    EXPECT_TRUE(lines.at(19).endsWith(GetLockPath()));
    EXPECT_TRUE(QDir(GetRpcPath()).exists());
}

}  // namespace
