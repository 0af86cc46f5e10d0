// The running index service with a sparse 1 GiB PDF and a scanned one (a page
// drawn without any text) handed to OCR behind it, the OCR helper over the
// stand-in engine, and short bounds on an extractor's run and on opening a PDF for
// OCR: the scanned PDF's recognised text is indexed soon and the sparse one by its
// name alone, and no process of the service (the service, its extractors, the OCR
// helper) holds the gigabyte in memory.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include "PdfFixture.h"
#include "PeakMemory.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"

namespace {

constexpr int kWaitMs = 120000;

class HostilePdfServiceTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        IndexTypesBelowTree({QStringLiteral(".pdf")});
        m_env.insert(QStringLiteral("SX_OCR_HELPER_PROGRAM"), QStringLiteral(SX_FAKE_OCR_HELPER));
        // poppler needs half a minute over the hole: the extractor is ended after
        // five seconds, and the helper gives up the open after two.
        m_env.insert(QStringLiteral("SX_EXTRACT_FINISH_WAIT_MS"), QStringLiteral("5000"));
        m_env.insert(QStringLiteral("SX_OCR_PDF_CALL_MS"), QStringLiteral("2000"));
    }
};

// Reads the peak resident memory of every process of the test into peaks.
void SamplePeaks(const QList<qint64>& processes, QHash<qint64, qint64>& peaks) {
    for (const qint64 process : processes) {
        peaks[process] = qMax(peaks.value(process), sxtest::PeakResidentMb(process));
    }
}

TEST_F(HostilePdfServiceTest, ASparsePdfHoldsUpNoScannedPdfQueuedBehindIt) {
    // 1 GiB, the largest file indexed: poppler needs half a minute or more to
    // rebuild its cross-reference table.
    const QString sparse = m_tree + "/sparsebook.pdf";
    ASSERT_TRUE(sxtest::WriteHollowPdf(sparse, qint64(1) << 30));
    auto service = StartForeground();
    const qint64 pid = service->processId();
    QHash<qint64, qint64> peaks;  // every process of this test: its peak resident MiB
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            SamplePeaks(TestProcesses(), peaks);
            return LogCount(QStringLiteral("Post PDF to OCR, file: %1.").arg(sparse)) > 0;
        },
        kWaitMs));

    // Handed to OCR while the sparse one is being read there.
    const QString scanned = m_tree + "/scannedpage.pdf";
    // Grown past the size below which nothing is sent to OCR.
    ASSERT_TRUE(sxtest::WritePdf(scanned, "0 0 0 rg 72 600 300 80 re f", 16384));
    QElapsedTimer queued;
    queued.start();
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"),
                     QJsonObject{{QStringLiteral("qslFiles"), QJsonArray{scanned}}}),
              QJsonValue(true));
    QHash<QString, QString> texts;
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            SamplePeaks(TestProcesses(), peaks);
            texts = IndexedTexts();
            return texts.value(sparse) == QLatin1String("sparsebook") &&
                   texts.value(scanned).contains(QLatin1String("fake text"));
        },
        kWaitMs))
        << QStringList(texts.values()).join(' ').toStdString();
    // The sparse PDF is given up after its bound of 2 s, not after half a minute.
    EXPECT_LT(queued.elapsed(), 30000);
    EXPECT_EQ(service->state(), QProcess::Running);
    EXPECT_TRUE(peaks.contains(pid));
    for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
        EXPECT_LT(it.value(), 300) << "process " << it.key();
    }
}

}  // namespace
