// The OCR client against a stand-in helper (fakes/FakeOcrHelper.cpp) started for
// real: starting it when nobody listens, reusing a running one, ending only the one
// a client started, and the ends of a request (answer, helper gone, deadline).
#include "RpcClientSxOcr.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DocTestSupport.h"
#include "OcrHelperProcess.h"
#include "QtPrinters.h"
#include "SharedDataRoot.h"
#include "TestEnvironment.h"

namespace {

constexpr char kServer[] = "SXRpcServer.OCR";

class OcrClient : public ::testing::Test {
protected:
    void SetUp() override {
        // The helper's program and waits are read once per process.
        SX_RUN_IN_OWN_PROCESS();
        m_log = sxtest::TestRoot() + "/ocr.log";
        qputenv("FAKE_OCR_LOG", m_log.toUtf8());
        qputenv("FAKE_OCR_IDLE_MS", "20000");
        qputenv("SX_OCR_HELPER_PROGRAM", doctest::FakeProgram("fake_sxohelper").toUtf8());
    }
    void TearDown() override { doctest::EndLoggedHelpers(m_log); }

    QList<qint64> Started() const {
        QList<qint64> pids;
        for (const QString& line :
             doctest::ReadLines(m_log).filter(QRegularExpression("^start "))) {
            pids << line.mid(6).toLongLong();
        }
        return pids;
    }
    QStringList Requests() const {
        return doctest::ReadLines(m_log).filter(QRegularExpression("^request "));
    }

    QString m_log;
};

TEST_F(OcrClient, StartsTheHelperOnceAndReadsItsPages) {
    qputenv("FAKE_OCR_ANSWER", R"({"1": "first", "2": "second"})");
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    const QVariantMap expected{{"1", "first"}, {"2", "second"}};
    EXPECT_EQ(client.GetTextFromFile("/docs/scan.png"), expected);
    CRpcClientSxOcr second;
    ASSERT_TRUE(second.Connect(kServer, true));
    EXPECT_EQ(second.GetTextFromFile("/docs/b.pdf"), expected);
    EXPECT_EQ(Started().size(), 1);
    EXPECT_EQ(Requests(), (QStringList{"request /docs/scan.png", "request /docs/b.pdf"}));
}

TEST_F(OcrClient, AClientNeverEndsAHelperItDidNotStart) {
    qputenv("SX_OCR_START_WAIT_MS", "1500");
    CRpcClientSxOcr first;
    ASSERT_TRUE(first.Connect(kServer, true));
    ASSERT_EQ(Started().size(), 1);
    const qint64 helper = Started().first();
    CRpcClientSxOcr second;
    EXPECT_FALSE(second.Connect("SXRpcServer.Nobody", false));
    EXPECT_EQ(Started().size(), 1);  // no start without leave
    // This start brings up a helper that cannot serve the name asked for.
    EXPECT_FALSE(second.Connect("SXRpcServer.Nobody", true));
    EXPECT_TRUE(IsPidAlive(helper));
    EXPECT_FALSE(first.GetTextFromFile("/docs/still.png").isEmpty());
}

TEST_F(OcrClient, AHelperThatDoesNotListenInTimeIsEnded) {
    qputenv("FAKE_OCR_DELAY_MS", "30000");
    qputenv("SX_OCR_START_WAIT_MS", "800");
    CRpcClientSxOcr client;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.Connect(kServer, true));
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_EQ(Started().size(), 1);
    const qint64 helper = Started().first();
    EXPECT_TRUE(sxtest::WaitUntil([helper] { return !IsPidAlive(helper); }, 5000));
}

TEST_F(OcrClient, AMissingHelperProgramFailsAtOnce) {
    qputenv("SX_OCR_HELPER_PROGRAM", QByteArray(SX_FAKE_PROGRAM_DIR "/no-such-helper"));
    CRpcClientSxOcr client;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.Connect(kServer, true));
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(OcrClient, AHelperThatDiesEndsTheWait) {
    qputenv("FAKE_OCR_MODE", "die");
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(client.GetTextFromFile("/docs/a.png").isEmpty());
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(OcrClient, TheLivenessCheckEndsTheWaitWhenTheHelperIsGone) {
    // The helper's child keeps the connection open, so only the check can tell.
    qputenv("FAKE_OCR_MODE", "orphan");
    qputenv("SX_OCR_CHECK_INTERVAL_MS", "300");
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(client.GetTextFromFile("/docs/a.png").isEmpty());
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(Started().size(), 2);
    EXPECT_TRUE(IsPidAlive(Started().at(1)));  // the connection was still open
}

TEST_F(OcrClient, WorksOnAThreadQtDidNotStart) {
    qputenv("FAKE_OCR_MODE", "orphan");
    qputenv("SX_OCR_CHECK_INTERVAL_MS", "300");
    bool connected = false;
    QVariantMap pages{{"stale", "x"}};
    qint64 elapsed = 0;
    std::thread worker([&] {
        CRpcClientSxOcr client;
        connected = client.Connect(kServer, true);
        QElapsedTimer timer;
        timer.start();
        pages = client.GetTextFromFile("/docs/a.png");
        elapsed = timer.elapsed();
    });
    worker.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_LT(elapsed, 5000);  // the liveness check ran on that thread
}

TEST_F(OcrClient, AHangingHelperIsWaitedForUntilTheDeadline) {
    qputenv("FAKE_OCR_MODE", "hang");
    qputenv("SX_OCR_IMAGE_WAIT_MS", "300");
    qputenv("SX_OCR_PDF_WAIT_MS", "1200");
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    struct Case {
        const char* path;
        qint64 atLeastMs;
        qint64 belowMs;
    };
    const Case cases[] = {{"/docs/a.png", 300, 1200},
                          {"/docs/b.pdf.txt", 300, 1200},
                          {"/docs/c.PDF", 1200, 10000},
                          {"/docs/pdf", 300, 1200}};
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(client.GetTextFromFile(c.path).isEmpty()) << c.path;
        EXPECT_GE(timer.elapsed(), c.atLeastMs) << c.path;
        EXPECT_LT(timer.elapsed(), c.belowMs) << c.path;
    }
}

TEST_F(OcrClient, AnAnswerThatIsNoObjectGivesNothing) {
    qputenv("FAKE_OCR_ANSWER", R"("just text")");
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    EXPECT_TRUE(client.GetTextFromFile("/docs/a.png").isEmpty());
    EXPECT_EQ(Requests().size(), 1);
}

TEST_F(OcrClient, TwoProgramsStartingAtOnceShareOneHelper) {
    QProcessEnvironment env = sxtest::ParentDataRootEnv();
    env.insert("SX_OCR_CLIENT_CHILD", "1");
    auto one = sxtest::StartSelf("OcrClientChild.ConnectsAndAsks", env);
    auto two = sxtest::StartSelf("OcrClientChild.ConnectsAndAsks", env);
    EXPECT_TRUE(sxtest::FinishedWell(*one));
    EXPECT_TRUE(sxtest::FinishedWell(*two));
    EXPECT_EQ(Started().size(), 1);
    EXPECT_EQ(Requests().size(), 2);
}

// Run by TwoProgramsStartingAtOnceShareOneHelper in a child process.
TEST(OcrClientChild, ConnectsAndAsks) {
    if (qEnvironmentVariableIsEmpty("SX_OCR_CLIENT_CHILD")) {
        GTEST_SKIP() << "runs as a child of TwoProgramsStartingAtOnceShareOneHelper";
    }
    ASSERT_TRUE(sxtest::AdoptParentDataRoot());
    CRpcClientSxOcr client;
    ASSERT_TRUE(client.Connect(kServer, true));
    EXPECT_FALSE(client.GetTextFromFile("/docs/child.png").isEmpty());
}

}  // namespace
