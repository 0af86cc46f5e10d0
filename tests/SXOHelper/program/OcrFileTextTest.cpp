// The text of a file by OCR: the PDF page loop's stop rules over a scripted PDF
// (one text per page), its page cap, time budget and bounded library calls (a
// scripted call that hangs until the test lets it go), and the reading of image
// files.
#include "OcrFileText.h"

#include "BoundedPdf.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

// A scripted PDF: each page's image is its index as text, or empty when the
// page's script entry is null; the recogniser returns the page's script text.
struct ScriptedPdf {
    // False makes ScriptOpen return null, as a library does for a document it can't open.
    bool opens = true;
    std::vector<QString> pages;  // a null QString: the page gives no image
    QByteArray openedPath;
    // Counts ScriptClose calls across all runs of one test; only SetUp resets it.
    int closes = 0;
};
ScriptedPdf g_pdf;
// Only its address matters: it is the non-null handle that ScriptClose expects back.
int g_handle = 1;

// A library call that hangs (the open, or one page's image) waits here until the
// test lets it go, as poppler does over a sparse gigabyte.
std::atomic<bool> g_hangOpen{false};
// Zero-based page index whose image call hangs; -1 matches no page.
std::atomic<int> g_hangPage{-1};
std::atomic<int> g_openCalls{0};
std::mutex g_gateMutex;
std::condition_variable g_gateOpened;
// Guarded by g_gateMutex. While true, calls in WaitAtGate stay blocked.
bool g_gateHeld = false;

void HoldGate() {
    const std::lock_guard<std::mutex> lock(g_gateMutex);
    g_gateHeld = true;
}
// Wakes all waiters, since more than one left-behind call can be held at once.
void ReleaseGate() {
    const std::lock_guard<std::mutex> lock(g_gateMutex);
    g_gateHeld = false;
    g_gateOpened.notify_all();
}
// Returns at once when the gate is already open. The predicate also covers spurious wakeups and a
// release that came before the wait.
void WaitAtGate() {
    std::unique_lock<std::mutex> lock(g_gateMutex);
    g_gateOpened.wait(lock, [] { return !g_gateHeld; });
}

void* ScriptOpen(const char* path) {
    // Counted before the possible hang, so an open that never returned in time is still seen by
    // the tests.
    ++g_openCalls;
    g_pdf.openedPath = path;
    if (g_hangOpen) {
        WaitAtGate();
    }
    return g_pdf.opens ? &g_handle : nullptr;
}
int ScriptCount(void*) {
    return static_cast<int>(g_pdf.pages.size());
}
void ScriptPage(void*, int index, QByteArray* image) {
    // Cleared first, so a page with a null script entry leaves the image empty whatever the caller
    // passed in.
    image->clear();
    if (index == g_hangPage) {
        WaitAtGate();
    }
    // Tests null, not empty: "" is a blank page that does have an image, while QString() has none.
    // The script is read after the gate, so g_pdf.pages must stay unchanged until a held call has
    // ended.
    if (!g_pdf.pages[index].isNull()) {
        *image = QByteArray::number(index);
    }
}
void ScriptClose(void* handle) {
    EXPECT_EQ(handle, &g_handle);
    ++g_pdf.closes;
}
const PdfPageApi kScriptApi{ScriptOpen, ScriptCount, ScriptPage, ScriptClose};

class PdfPageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous TearDown waited for left-behind calls, so none of them still reads g_pdf
        // while it is replaced.
        g_pdf = ScriptedPdf();
        g_hangOpen = false;
        g_hangPage = -1;
        g_openCalls = 0;
        // TearDown leaves the gate open, so it has to be shut again or the hanging calls of this
        // test would pass straight through.
        HoldGate();
        // The loop refuses what is not a regular file, so the path must exist.
        m_path = sxtest::TestRoot() + "/scan.pdf";
        ASSERT_TRUE(sxtest::WriteFile(m_path, "%PDF"));
    }
    void TearDown() override {
        // Calls left behind end once let go, so no test leaves one to the next.
        ReleaseGate();
        EXPECT_TRUE(sxtest::WaitUntil([] { return CBoundedPdf::LeftBehindCalls() == 0; }));
    }
    // Reads m_path through the scripted library. m_recognized then holds the images of this run
    // only, in the order the recogniser got them.
    QVariantMap Run(const PdfOcrLimits& limits = PdfOcrLimits()) {
        m_recognized.clear();
        const ImageRecognizer recognize = [this](const QByteArray& image) {
            m_recognized << QString::fromLatin1(image);
            // A slow engine: each page takes this long.
            std::this_thread::sleep_for(std::chrono::milliseconds(m_recognizeMs));
            // The image is the page index as text, so "2" leads back to pages[2], the text of page
            // 3.
            return g_pdf.pages[image.toInt()];
        };
        return ReadPdfPages(m_path, limits, recognize, m_total, kScriptApi);
    }
    static QStringList Keys(int last) {
        QStringList keys;
        for (int page = 1; page <= last; ++page) {
            keys << QString::number(page);
        }
        // As text "10" comes before "2", so counting order would not match once there are ten
        // pages.
        keys.sort();  // QVariantMap orders its keys as text
        return keys;
    }

    QString m_path;
    int m_recognizeMs = 0;
    QStringList m_recognized;
    qint64 m_total = 0;
};

// A page that stops the loop is still part of the answer: the blank fifth page is returned as key
// 5 and page 6 is not. Blankness includes white space and ends the loop at page 5 only. A page of
// kMaxPageChars goes on, one character more stops.
TEST_F(PdfPageLoop, StopRulesDecideTheLastPage) {
    const QString big(kMaxPageChars + 1, QChar('x'));
    const QString limit(kMaxPageChars, QChar('x'));
    struct Case {
        const char* name;
        std::vector<QString> pages;
        int lastPage;
    };
    const Case kCases[] = {
        {"four blank pages are all read", {"", "", "", ""}, 4},
        {"blank fifth page stops", {"a", "b", "c", "d", " \t\r\n ", "f", "g", "h", "i", "j"}, 5},
        {"blank pages before the fifth go on", {"", "", "", "", "e", "f"}, 6},
        {"blank sixth page goes on", {"a", "b", "c", "d", "e", "", "g"}, 7},
        {"page over the cap stops", {"a", big, "c"}, 2},
        {"page at the cap goes on", {limit, "b"}, 2},
    };
    for (const Case& c : kCases) {
        g_pdf.pages = c.pages;
        const QVariantMap answer = Run();
        EXPECT_EQ(answer.keys(), Keys(c.lastPage)) << c.name;
        for (int page = 1; page <= c.lastPage; ++page) {
            EXPECT_EQ(answer.value(QString::number(page)).toString(), c.pages[page - 1]) << c.name;
        }
    }
    // SetUp ran once for all cases, so this means one close for each case, including those that
    // stopped early.
    EXPECT_EQ(g_pdf.closes, static_cast<int>(std::size(kCases)));
}

TEST_F(PdfPageLoop, APageWithoutImageIsEmptyAndTheLoopGoesOn) {
    g_pdf.pages = {"one", QString(), "three"};
    const QVariantMap answer = Run();
    EXPECT_EQ(answer, (QVariantMap{{"1", "one"}, {"2", ""}, {"3", "three"}}));
    EXPECT_EQ(m_recognized, (QStringList{"0", "2"}));  // the engine never saw page 2
    // "one" gives 3 characters, the page without image 0 and "three" 5.
    EXPECT_EQ(m_total, 8);
}

TEST_F(PdfPageLoop, TheTimeOutIsTestedAfterEachPage) {
    g_pdf.pages = {"one", "two", "three"};
    PdfOcrLimits noTime;
    // The time is already used up when the loop starts, yet page 1 is returned, because the test
    // comes after a page and not before it.
    noTime.timeoutMs = 0;
    EXPECT_EQ(Run(noTime), (QVariantMap{{"1", "one"}}));
    EXPECT_EQ(g_pdf.closes, 1);
}

TEST_F(PdfPageLoop, OnlyThePageCapIsRecognised) {
    // Three times the cap, so the loop must end by the cap and not by running out of pages.
    g_pdf.pages.assign(size_t(kMaxOcrPages) * 3, QString("text"));
    const QVariantMap answer = Run();
    EXPECT_EQ(answer.size(), kMaxOcrPages);
    EXPECT_EQ(m_recognized.size(), kMaxOcrPages);
    EXPECT_TRUE(answer.contains(QString::number(kMaxOcrPages)));
    EXPECT_EQ(g_pdf.closes, 1);
}

TEST_F(PdfPageLoop, TheTimeBudgetIsThePageCountTimesTheBudgetPerPage) {
    PdfOcrLimits limits;
    limits.pageBudgetMs = 100;
    m_recognizeMs = 150;  // every page overruns its share by half
    // Two lengths show that the budget grows with the document: 6 pages get 600 ms, enough for 4
    // pages of 150 ms, and 12 pages get 1200 ms, enough for 8.
    for (const int pages : {6, 12}) {
        g_pdf.pages.assign(size_t(pages), QString("text"));
        QElapsedTimer run;
        run.start();
        const QVariantMap answer = Run(limits);
        // The loop ends once the document's budget is used, never before it.
        EXPECT_GE(run.elapsed(), qint64(pages) * limits.pageBudgetMs) << pages;
        EXPECT_GE(answer.size(), 1) << pages;
        // An upper bound only, since a loaded machine may finish fewer pages in the same time.
        EXPECT_LE(answer.size(), pages * 2 / 3) << pages;
    }
    // Pages as fast as the budget allows are all read.
    m_recognizeMs = 0;
    // The script still holds the 12 pages of the last round, so the budget is now 60 seconds.
    limits.pageBudgetMs = 5000;
    EXPECT_EQ(Run(limits).size(), 12);
}

TEST_F(PdfPageLoop, AnOpenThatHangsIsLeftBehindAndTheNextPdfIsRead) {
    g_pdf.pages = {"one"};
    g_hangOpen = true;
    PdfOcrLimits limits;
    limits.callBoundMs = 200;
    QElapsedTimer run;
    run.start();
    EXPECT_TRUE(Run(limits).isEmpty());
    // Far above the 200 ms bound to allow for slow machines. The gate is still shut here, so an
    // unbounded call would never have returned.
    EXPECT_LT(run.elapsed(), 30000);
    EXPECT_TRUE(m_recognized.isEmpty());
    EXPECT_EQ(CBoundedPdf::LeftBehindCalls(), 1);
    // Affects new opens only. The first one is already waiting at the gate, and the next PDF is
    // read while it is still held.
    g_hangOpen = false;
    EXPECT_EQ(Run(limits), (QVariantMap{{"1", "one"}}));
    ReleaseGate();
    ASSERT_TRUE(sxtest::WaitUntil([] { return CBoundedPdf::LeftBehindCalls() == 0; }));
    // One close comes from the second run, the other from the first open, which got its handle
    // after its caller had given up.
    EXPECT_EQ(g_pdf.closes, 2) << "the left-behind open closed its document itself";
}

TEST_F(PdfPageLoop, APageThatDoesNotRenderInTimeEndsTheLoopWithThePagesDone) {
    g_pdf.pages = {"one", "two", "three"};
    // Index 1 is page 2, so page 1 is finished before the hang.
    g_hangPage = 1;
    PdfOcrLimits limits;
    limits.callBoundMs = 200;
    EXPECT_EQ(Run(limits), (QVariantMap{{"1", "one"}}));
    EXPECT_EQ(m_recognized, QStringList{"0"});
    ReleaseGate();
    ASSERT_TRUE(sxtest::WaitUntil([] { return CBoundedPdf::LeftBehindCalls() == 0; }));
    // Checked after the held page call has ended, so a second close made late would be counted
    // too.
    EXPECT_EQ(g_pdf.closes, 1);
}

TEST_F(PdfPageLoop, NoPdfIsOpenedWhileTooManyCallsAreLeftBehind) {
    g_pdf.pages = {"one"};
    g_hangOpen = true;
    PdfOcrLimits limits;
    limits.callBoundMs = 100;
    EXPECT_TRUE(Run(limits).isEmpty());
    EXPECT_TRUE(Run(limits).isEmpty());
    // Two held calls are the limit at which the next PDF is refused.
    EXPECT_EQ(CBoundedPdf::LeftBehindCalls(), 2);
    EXPECT_TRUE(Run(limits).isEmpty());
    EXPECT_EQ(g_openCalls, 2) << "the third PDF was refused without a call";
    ReleaseGate();
    // Must hold before the last run, which would be refused while the old calls still count.
    ASSERT_TRUE(sxtest::WaitUntil([] { return CBoundedPdf::LeftBehindCalls() == 0; }));
    g_hangOpen = false;
    EXPECT_EQ(Run(limits).size(), 1);
}

TEST_F(PdfPageLoop, UnopenedOrEmptyDocumentsGiveNoPages) {
    g_pdf.opens = false;
    g_pdf.pages = {"one"};
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(g_pdf.closes, 0);  // nothing to close
    g_pdf.opens = true;
    g_pdf.pages.clear();
    EXPECT_TRUE(Run().isEmpty());
    // A document that opened must be closed even when it has no pages.
    EXPECT_EQ(g_pdf.closes, 1);
}

TEST_F(PdfPageLoop, ThePathReachesThePdfLibraryAsUtf8AndOnlyRegularFilesAreOpened) {
    m_path = sxtest::TestRoot() + "/扫描 1.PDF";
    ASSERT_TRUE(sxtest::WriteFile(m_path, "%PDF"));
    g_pdf.pages = {"one"};
    EXPECT_EQ(Run().size(), 1);
    EXPECT_EQ(QString::fromUtf8(g_pdf.openedPath), m_path);
    // Emptied so that the last check proves ScriptOpen was not called for the folder, despite its
    // .pdf name.
    g_pdf.openedPath.clear();
    m_path = sxtest::MakeTempDir("folder.pdf");
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_TRUE(g_pdf.openedPath.isEmpty());
}

TEST(OcrFileText, PdfIsTheSuffixInAnyLetterCase) {
    EXPECT_TRUE(IsPdfPath("/a/b.pdf"));
    EXPECT_TRUE(IsPdfPath("/a/B.PDF"));
    EXPECT_TRUE(IsPdfPath("/a/b.Pdf"));
    EXPECT_FALSE(IsPdfPath("/a/b.pdf.png"));
    // The dot belongs to the suffix.
    EXPECT_FALSE(IsPdfPath("/a/bpdf"));
}

TEST(OcrFileText, AnImageFileIsRecognisedWholeUnderPageOne) {
    const QString path = sxtest::TestRoot() + "/scan.png";
    const QByteArray bytes(200000, 'p');
    ASSERT_TRUE(sxtest::WriteFile(path, bytes));
    QByteArray seen;
    qint64 total = 0;
    const QVariantMap answer = ReadImageText(
        path,
        [&seen](const QByteArray& image) {
            seen = image;
            return QString("text");
        },
        total);
    EXPECT_EQ(answer, (QVariantMap{{"1", "text"}}));
    // All 200000 bytes arrive in a single recogniser call.
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(total, 4);
}

// Opening a FIFO without a writer for reading would normally block, and /dev/zero never reaches an
// end, so both must be turned away before any read.
TEST(OcrFileText, WhatIsNotARegularFileGivesNoPagesAndNeverBlocks) {
    const QString fifo = sxtest::TestRoot() + "/pipe.png";
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString paths[] = {sxtest::TestRoot() + "/missing.png", sxtest::MakeTempDir("dir.png"),
                             fifo, "/dev/zero"};
    for (const QString& path : paths) {
        bool called = false;
        // Starts away from zero to show that the total is reset even when nothing is read.
        qint64 total = 7;
        const QVariantMap answer = ReadImageText(
            path,
            [&called](const QByteArray&) {
                called = true;
                return QString("x");
            },
            total);
        EXPECT_TRUE(answer.isEmpty()) << path.toStdString();
        EXPECT_FALSE(called) << path.toStdString();
        EXPECT_EQ(total, 0) << path.toStdString();
    }
}

}  // namespace
