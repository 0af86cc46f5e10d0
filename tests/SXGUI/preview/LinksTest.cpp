// Links in previewed text: which target covers a column of a line, and the one
// policy that decides what a click on it may open.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "ModalDriver.h"
#include "UrlCapture.h"
#include "preview/LinkPolicy.h"
#include "preview/TextLinks.h"

namespace {

struct LinkCase {
    const char* line;
    int column;
    const char* target;
};

const LinkCase kLinkCases[] = {
    {"see <https://a.example/x> now", 8, "https://a.example/x"},
    {"the [manual](https://b.example/m) says", 6, "https://b.example/m"},
    {"visit www.c.example.org today", 9, "http://www.c.example.org"},
    {"read [docs][1] later [1]: https://d.example/", 7, "https://d.example/"},
    {"read [docs][1] later", 7, ""},  // the definition stands on another line
    {"(https://e.example/p) end", 5, "https://e.example/p"},
    {"(https://e.example/p) end", 23, ""},
    {"<https://f.example/q>", 20, "https://f.example/q"},
    {"twice x https://g.example/ y https://g.example/", 35, ""},
    {"plain words only", 3, ""},
};

TEST(TextLinks, TargetOfTheLinkUnderTheColumn) {
    for (const auto& c : kLinkCases) {
        EXPECT_EQ(CTextLinks::LinkAt(QString::fromUtf8(c.line), c.column), QString(c.target))
            << c.line << " @" << c.column;
    }
}

TEST(TextLinks, IsUrlWantsASchemeAndMore) {
    EXPECT_TRUE(CTextLinks::IsUrl("https://x"));
    EXPECT_TRUE(CTextLinks::IsUrl("smb://host/share"));
    // A scheme with nothing behind it is not enough, and the next two fail for want of "://".
    EXPECT_FALSE(CTextLinks::IsUrl("https://"));
    EXPECT_FALSE(CTextLinks::IsUrl("mailto:a@b.example"));
    EXPECT_FALSE(CTextLinks::IsUrl("www.example.org"));
}

struct PolicyCase {
    const char* target;
    CLinkPolicy::Verdict verdict;
};

// The ending counts whatever the scheme is: a page on the web opens, while "setup.exe" on the same
// host is refused. Upper-case "HTTPS" is treated as lower-case. For /bin/sh, which has no telling
// ending, the verdict depends on the file on the machine that runs the test.
const PolicyCase kPolicyCases[] = {
    {"http://a.example/", CLinkPolicy::Open},
    {"HTTPS://a.example/page", CLinkPolicy::Open},
    {"smb://server/share", CLinkPolicy::Ask},
    {"file:///tmp/report.pdf", CLinkPolicy::Ask},
    {"magnet://anything", CLinkPolicy::Ask},
    {"file:///usr/share/applications/x.desktop", CLinkPolicy::Refuse},
    {"file:///home/u/run.sh", CLinkPolicy::Refuse},
    {"https://a.example/setup.exe", CLinkPolicy::Refuse},
    {"file:///bin/sh", CLinkPolicy::Refuse},  // an executable file
    {"file://../secret.txt", CLinkPolicy::Refuse},
    {"file://attachments/a.pdf", CLinkPolicy::Refuse},
    {"not a link", CLinkPolicy::Refuse},
};

TEST(LinkPolicy, VerdictTable) {
    for (const auto& c : kPolicyCases) {
        EXPECT_EQ(CLinkPolicy::Judge(c.target), c.verdict) << c.target;
    }
}

TEST(LinkPolicy, WebLinksOpenWithoutAQuestion) {
    // Stands in for the desktop's handler before Follow is called, so no browser starts.
    sxtest::UrlCapture urls;
    sxtest::ModalDriver driver;
    EXPECT_TRUE(CLinkPolicy::Follow("https://a.example/", nullptr));
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls().at(0), QUrl("https://a.example/"));
    EXPECT_TRUE(driver.Records().isEmpty());
}

TEST(LinkPolicy, OtherTargetsAskShowingTheFullTargetAndNoOpensNothing) {
    sxtest::UrlCapture urls({"file", "smb"});
    sxtest::ModalDriver driver;  // accepts the default button, which must be No
    EXPECT_TRUE(CLinkPolicy::Follow("smb://server/share/<b>x</b>", nullptr));
    ASSERT_EQ(driver.Records().size(), 1);
    // The tags must appear in the box text as typed, so the user sees the whole target that would
    // be opened.
    EXPECT_TRUE(driver.Records().at(0).text.contains("smb://server/share/<b>x</b>"));
    // Follow returned true although nothing was opened: the result says that the target was dealt
    // with, not that it opened.
    EXPECT_TRUE(urls.Urls().isEmpty());

    // The same kind of target now gets Yes, which shows that the answer alone decides whether it
    // opens.
    driver.SetAnswer(sxtest::ModalDriver::ClickButton(QMessageBox::Yes));
    EXPECT_TRUE(CLinkPolicy::Follow("file:///tmp/report.pdf", nullptr));
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls().at(0), QUrl("file:///tmp/report.pdf"));
}

TEST(LinkPolicy, RefusedTargetsNeitherOpenNorAsk) {
    sxtest::UrlCapture urls({"file", "http", "https"});
    // The driver would answer Yes, so a question asked by mistake would end in an opened address
    // and show up in both lists.
    sxtest::ModalDriver driver(sxtest::ModalDriver::ClickButton(QMessageBox::Yes));
    EXPECT_TRUE(CLinkPolicy::Follow("file://attachments/a.pdf", nullptr));
    EXPECT_TRUE(CLinkPolicy::Follow("file:///home/u/x.desktop", nullptr));
    // Only the empty target gives false; the refused ones above give true.
    EXPECT_FALSE(CLinkPolicy::Follow(QString(), nullptr));
    EXPECT_TRUE(urls.Urls().isEmpty());
    EXPECT_TRUE(driver.Records().isEmpty());
}

}  // namespace
