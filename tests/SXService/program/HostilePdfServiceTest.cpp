// The running index service with a sparse 1 GiB PDF beside a scanned one (a page
// drawn without any text), the OCR helper over the stand-in engine, and short
// bounds on an extractor's run and on opening a PDF for OCR: the scanned PDF's
// recognised text is indexed and the sparse one by its name alone, and no process
// of the service (the service, its extractors, the OCR helper) holds the gigabyte
// in memory.
#include <gtest/gtest.h>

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

TEST_F(HostilePdfServiceTest, ASparseGigabytePdfHoldsUpNoScannedPdfBesideIt) {
    const QString sparse = m_tree + "/sparsebook.pdf";
    const QString scanned = m_tree + "/scannedpage.pdf";
    ASSERT_TRUE(sxtest::WriteHollowPdf(sparse, qint64(1) << 30));
    // Grown past the size below which nothing is sent to OCR.
    ASSERT_TRUE(sxtest::WritePdf(scanned, "0 0 0 rg 72 600 300 80 re f", 16384));
    auto service = StartForeground();
    const qint64 pid = service->processId();

    QHash<QString, QString> texts;
    QHash<qint64, qint64> peaks;  // every process of this test: its peak resident MiB
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            for (const qint64 process : TestProcesses()) {
                peaks[process] = qMax(peaks.value(process), sxtest::PeakResidentMb(process));
            }
            texts = IndexedTexts();
            return texts.value(sparse) == QLatin1String("sparsebook") &&
                   texts.value(scanned).contains(QLatin1String("fake text"));
        },
        kWaitMs))
        << QStringList(texts.values()).join(' ').toStdString();
    EXPECT_EQ(service->state(), QProcess::Running);
    EXPECT_TRUE(peaks.contains(pid));
    for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
        EXPECT_LT(it.value(), 300) << "process " << it.key();
    }
}

}  // namespace
