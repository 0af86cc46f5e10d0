// High-DPI set-up: with the fit-DPI setting off Qt is kept from scaling through
// QT_SCALE_FACTOR "1"; with it on the variable is left alone.
#include <gtest/gtest.h>

#include <QCoreApplication>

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

}  // namespace
