// Showing a result in the file manager over the session bus: a fake FileManager1
// (a separate process on the private desktop bus) receives the fully encoded URI
// of a path holding "#", "%", "," and blanks; without the service the folder opens.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "DesktopBus.h"
#include "TestEnvironment.h"
#include "UrlCapture.h"
#include "desktop/FileOperations.h"

namespace {

TEST(ShowInFileManagerTest, FileManagerGetsTheEncodedUriElseTheFolderOpens) {
    QString why;
    if (!sxtest::StartPrivateSessionBus(&why)) {
        GTEST_SKIP() << why.toStdString();
    }
    const QString folder = sxtest::MakeTempDir(QStringLiteral("a b,#%c"));
    const QString file = folder + "/x y#%,.txt";
    ASSERT_TRUE(sxtest::WriteFile(file, "x"));
    const QString record = sxtest::MakeTempDir(QStringLiteral("fm")) + "/items.jsonl";
    sxtest::UrlCapture capture;
    {
        sxtest::FakeBusService manager("fake_filemanager.py", {record});
        ASSERT_TRUE(manager.WaitForName("org.freedesktop.FileManager1"));
        UtilGui::ShowInFileManager(file);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return !sxtest::ReadFile(record).isEmpty(); }));
    }
    const QJsonArray items = QJsonDocument::fromJson(sxtest::ReadFile(record).trimmed()).array();
    ASSERT_EQ(items.size(), 1);
    const QString uri = items.at(0).toString();
    EXPECT_EQ(uri, QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(uri.endsWith("/a%20b,%23%25c/x%20y%23%25,.txt")) << uri.toStdString();
    EXPECT_EQ(QUrl(uri).toLocalFile(), file);
    EXPECT_TRUE(capture.Urls().isEmpty());

    UtilGui::ShowInFileManager(file);  // the service has gone
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !capture.Urls().isEmpty(); }));
    EXPECT_EQ(capture.Urls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
}

}  // namespace
