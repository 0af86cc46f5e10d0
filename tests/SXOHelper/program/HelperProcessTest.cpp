// The OCR helper program run for real over the stand-in engine: its methods over
// the local socket, pages of image-only PDFs through document text access's OCR
// client, a sparse gigabyte PDF given up within the (shortened) bound with little
// memory, the idle exit (shortened), and a second helper leaving the first alone.
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "OcrTestFiles.h"
#include "PdfFixture.h"
#include "PeakMemory.h"
#include "QtPrinters.h"
#include "RpcClientSxOcr.h"
#include "TestEnvironment.h"

namespace {

// Runs the helper as a child process and judges it from outside, by its answers, exit code, socket
// file and memory use. Environment values built here select the engine's behaviour and shorten
// time limits. Most tests start the helper through the fixture and then call it over its socket;
// one lets the OCR client start it instead. The fixture owns the processes it starts and ends
// those still running after a test.
QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment env;
    for (const auto& value : values) {
        env.insert(value.first, value.second);
    }
    return env;
}

// Call this at most once per process: waitForFinished returns false for one that has already been
// seen to finish. The exit status is tested before the code because the code means nothing after a
// crash.
bool EndsWith(QProcess& helper, int exitCode, int timeoutMs) {
    return helper.waitForFinished(timeoutMs) && helper.exitStatus() == QProcess::NormalExit &&
           helper.exitCode() == exitCode;
}

class HelperProcess : public ::testing::Test {
protected:
    // Some tests end without sending Exit, and a failed ASSERT leaves early. A helper left alive
    // could make a later one exit with code 1, as the last test shows.
    void TearDown() override {
        for (auto& helper : m_helpers) {
            if (helper->state() != QProcess::NotRunning) {
                helper->kill();
                helper->waitForFinished(5000);
            }
        }
    }
    // The reference stays valid when more helpers are added, because the vector moves the pointers
    // and not the processes.
    QProcess& Start(const QProcessEnvironment& env = QProcessEnvironment()) {
        m_helpers.push_back(ocrtest::StartHelper(SX_FAKE_ENGINE_HELPER, env));
        return *m_helpers.back();
    }
    std::vector<std::unique_ptr<QProcess>> m_helpers;
};

TEST_F(HelperProcess, AnswersIsInitedOnAUserOnlySocketAndEndsOnExit) {
    const QString engineLog = sxtest::TestRoot() + "/engine.log";
    QProcess& helper = Start(Env({{"FAKE_OCR_ENGINE_LOG", engineLog.toUtf8().constData()}}));
    ASSERT_EQ(helper.state(), QProcess::Running);
    EXPECT_EQ(ocrtest::Call("IsInited"), QVariant(true));
    // IsInited has already answered true here, so that answer does not depend on an engine having
    // been created.
    EXPECT_FALSE(QFile::exists(engineLog));  // no engine before the first image
    struct stat info {};
    ASSERT_EQ(::stat(ocrtest::HelperSocketPath().toUtf8().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask selects the group and other permission bits: mode 0600 leaves 0, while 0660 would
    // leave 060.
    EXPECT_EQ(info.st_mode & 077, 0u);
    ocrtest::Call("Exit");
    EXPECT_TRUE(EndsWith(helper, 0, 10000));
    EXPECT_FALSE(QFile::exists(ocrtest::HelperSocketPath()));
}

TEST_F(HelperProcess, GivesImageAndPdfPagesToTheOcrClient) {
    SX_RUN_IN_OWN_PROCESS();
    // The client starts the helper program itself, so the variable has to be set before Connect.
    qputenv("SX_OCR_HELPER_PROGRAM", SX_FAKE_ENGINE_HELPER);
    const QString dir = sxtest::MakeTempDir("docs");
    const QString text = dir + "/text.png", blank = dir + "/blank.png";
    ASSERT_TRUE(ocrtest::RenderText(text, {"Some text"}));
    ASSERT_TRUE(ocrtest::RenderText(blank, {" "}));
    ASSERT_TRUE(ocrtest::MakePdf(dir + "/ten.PDF", {text, text, text, text, blank, text, text}));
    ASSERT_TRUE(sxtest::WriteFile(dir + "/notes.txt", "plain words"));
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect("SXRpcServer.OCR", true));

    const QVariantMap image = client.GetTextFromFile(text);
    ASSERT_EQ(image.keys(), QStringList{"1"});
    EXPECT_TRUE(image["1"].toString().startsWith("fake text "))
        << image["1"].toString().toStdString();
    // A blank fifth page ends the loop; an upper-case suffix is still a PDF.
    const QVariantMap pdf = client.GetTextFromFile(dir + "/ten.PDF");
    // The document has seven pages. The blank fifth is still reported, with empty text, and pages
    // 6 and 7 are not.
    EXPECT_EQ(pdf.keys(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_TRUE(pdf["1"].toString().startsWith("fake text ")) << pdf["1"].toString().toStdString();
    EXPECT_EQ(pdf["5"], QVariant(""));
    // An existing file of another kind gives one page with empty text, whereas a missing file or a
    // directory gives no pages.
    EXPECT_EQ(client.GetTextFromFile(dir + "/notes.txt"), (QVariantMap{{"1", ""}}));
    EXPECT_TRUE(client.GetTextFromFile(dir + "/missing.png").isEmpty());
    EXPECT_TRUE(client.GetTextFromFile(dir + "/missing.pdf").isEmpty());
    EXPECT_TRUE(client.GetTextFromFile(dir).isEmpty());
    // This helper is not in m_helpers, so TearDown could not end it.
    ocrtest::Call("Exit");  // the client started it detached
}

TEST_F(HelperProcess, APageOverTheCharacterCapEndsThePdf) {
    const QString dir = sxtest::MakeTempDir("docs");
    ASSERT_TRUE(ocrtest::RenderText(dir + "/a.png", {"Some text"}));
    ASSERT_TRUE(ocrtest::MakePdf(dir + "/a.pdf", {dir + "/a.png", dir + "/a.png"}));
    QProcess& helper = Start(Env({{"FAKE_OCR_TEXT_CHARS", "6291456"}}));
    ASSERT_EQ(helper.state(), QProcess::Running);
    const QVariantMap pdf = ocrtest::Call("GetTextFromFile", {dir + "/a.pdf"}).toMap();
    // Both pages would yield the same long text. The missing key "2" shows that reading stopped
    // after the first, whose text is returned at full length.
    ASSERT_EQ(pdf.keys(), QStringList{"1"});
    EXPECT_EQ(pdf["1"].toString().size(), 6291456);
}

TEST_F(HelperProcess, ASparseGigabytePdfIsGivenUpWithinTheBoundAndTheNextPdfIsRead) {
    const QString dir = sxtest::MakeTempDir("docs");
    // poppler rebuilds the cross-reference table over the whole hole: half a minute.
    ASSERT_TRUE(sxtest::WriteHollowPdf(dir + "/sparse.pdf", qint64(1) << 30));
    ASSERT_TRUE(ocrtest::RenderText(dir + "/a.png", {"Some text"}));
    ASSERT_TRUE(ocrtest::MakePdf(dir + "/good.pdf", {dir + "/a.png"}));
    QProcess& helper = Start(Env({{"SX_OCR_PDF_CALL_MS", "1000"}}));
    ASSERT_EQ(helper.state(), QProcess::Running);

    QElapsedTimer request;
    request.start();
    const QVariant sparse = ocrtest::Call("GetTextFromFile", {dir + "/sparse.pdf"});
    // An invalid variant also converts to an empty map, so this check tells an answered request
    // from a failed call.
    EXPECT_TRUE(sparse.isValid());
    EXPECT_TRUE(sparse.toMap().isEmpty());
    // The limit leaves ample room above the 1 s bound on a slow machine, yet stays below the half
    // minute the full open takes.
    EXPECT_LT(request.elapsed(), 20000) << "the open is given up after its bound of 1 s";
    const QVariantMap good = ocrtest::Call("GetTextFromFile", {dir + "/good.pdf"}).toMap();
    ASSERT_EQ(good.keys(), QStringList{"1"});
    EXPECT_TRUE(good["1"].toString().startsWith("fake text "))
        << good["1"].toString().toStdString();
    // The file is read where needed, never whole into memory.
    const qint64 peakMb = sxtest::PeakResidentMb(helper.processId());
    // A value of zero would pass the upper limit without measuring anything. The reading has to be
    // taken before Exit, while the process still exists.
    EXPECT_GT(peakMb, 0);
    EXPECT_LT(peakMb, 300);
    // Its exit does not wait for, nor trip over, the open still running.
    ocrtest::Call("Exit");
    EXPECT_TRUE(EndsWith(helper, 0, 10000));
}

TEST_F(HelperProcess, EndsWhenIdleEvenWithoutARecognition) {
    QProcess& helper =
        Start(Env({{"SX_OCR_IDLE_CHECK_MS", "100"}, {"SX_OCR_IDLE_LIMIT_MS", "300"}}));
    ASSERT_EQ(helper.state(), QProcess::Running);
    // No request was sent, so the idle time must count from the start of the program and not from
    // a last call.
    EXPECT_TRUE(EndsWith(helper, 0, 10000));
}

TEST_F(HelperProcess, AConnectedClientKeepsItAlive) {
    QProcess& helper =
        Start(Env({{"SX_OCR_IDLE_CHECK_MS", "100"}, {"SX_OCR_IDLE_LIMIT_MS", "300"}}));
    QLocalSocket client;
    client.connectToServer(ocrtest::HelperSocketPath());
    ASSERT_TRUE(client.waitForConnected(5000));
    // Several idle checks pass while the client stays.
    EXPECT_FALSE(helper.waitForFinished(1500));
    // Disconnecting removes what kept the helper alive, and the same limits now end it with code
    // 0.
    client.disconnectFromServer();
    EXPECT_TRUE(EndsWith(helper, 0, 10000));
}

TEST_F(HelperProcess, ASecondHelperLeavesTheLiveOneServing) {
    QProcess& first = Start();
    ASSERT_EQ(first.state(), QProcess::Running);
    QProcess& second = Start();
    // The second helper gives up with code 1. The call afterwards shows that it did not take away
    // the first one's socket on its way out.
    EXPECT_TRUE(EndsWith(second, 1, 20000));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(ocrtest::Call("IsInited"), QVariant(true));
}

}  // namespace
