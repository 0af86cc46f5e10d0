// The widget-test harness itself: the modal driver records a message box's class,
// title, text and text ids and answers it with the button asked for; the URL
// capture receives what the code hands the desktop instead of another program.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMessageBox>

#include "ModalDriver.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"

namespace {

TEST(ModalDriverTest, RecordsAndAnswersEachBoxOnce) {
    sxtest::ModalDriver driver(sxtest::ModalDriver::ClickButton(QMessageBox::No));
    QMessageBox box(QMessageBox::Question, sxtest::PackText(1001),
                    sxtest::PackText(1002) + " " + sxtest::PackText(1003),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    EXPECT_EQ(box.exec(), QMessageBox::No);

    driver.SetAnswer(sxtest::ModalDriver::Accept);
    EXPECT_EQ(box.exec(), QMessageBox::Yes);  // the default button

    ASSERT_EQ(driver.Records().size(), 2);
    const sxtest::ModalRecord& first = driver.Records().first();
    EXPECT_EQ(first.className, "QMessageBox");
    EXPECT_EQ(first.title, sxtest::PackText(1001));
    EXPECT_EQ(first.textIds, QStringList({"1001", "1002", "1003"}));
}

TEST(UrlCaptureTest, OpenedUrlsAreCapturedNotOpened) {
    const QUrl file = QUrl::fromLocalFile("/tmp/a b#c.txt");
    {
        sxtest::UrlCapture capture;
        EXPECT_TRUE(QDesktopServices::openUrl(file));
        EXPECT_TRUE(QDesktopServices::openUrl(QUrl("https://example.org/x")));
        EXPECT_EQ(capture.Urls(), QList<QUrl>({file, QUrl("https://example.org/x")}));
    }
    sxtest::UrlCapture onlyHttp({QStringLiteral("http")});
    EXPECT_TRUE(QDesktopServices::openUrl(QUrl("http://127.0.0.1/")));
    EXPECT_EQ(onlyHttp.Urls().size(), 1);
}

}  // namespace
