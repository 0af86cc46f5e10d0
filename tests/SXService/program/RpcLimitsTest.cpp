// The running service against hostile local clients: twenty clients each holding an
// unfinished document as large as one connection may hold leave its memory bounded,
// and other clients are still answered and their files indexed; strings a client
// sends reach the log as one escaped, cut line.
#include <QFile>
#include <QJsonArray>

#include "JsonStreamSplitter.h"
#include "PeakMemory.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "UnfinishedFrameFlood.h"
#include "client/LocalServiceNames.h"

class RpcLimitsTest : public CServiceProgramTest {
protected:
    bool WaitForIndexed(const QString& path, const QString& word) const {
        return sxtest::WaitUntil([&] { return IndexedTexts().value(path).contains(word); }, 60000);
    }
};

TEST_F(RpcLimitsTest, UnfinishedDocumentsOfManyClientsLeaveTheServiceBounded) {
    const QString before = m_tree + "/before.txt";
    ASSERT_TRUE(sxtest::WriteFile(before, "alphaword\n"));
    auto service = StartForeground();
    ASSERT_TRUE(WaitForIndexed(before, QStringLiteral("alphaword")));
    const qint64 pid = service->processId();
    const qint64 peakBefore = sxtest::PeakResidentBytes(pid) / 1024;
    ASSERT_GT(peakBefore, 0);
    {
        // Twenty such documents held whole would be 1.25 GiB.
        sxtest::CUnfinishedFrameFlood flood(IndexerSocketPath(), 20,
                                            CJsonStreamSplitter::kMaxFrameBytes - 1024);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return flood.Done(); }, 120000));
        EXPECT_GT(flood.Refused(), 0);
        EXPECT_EQ(Result(QStringLiteral("IsInited")), QJsonValue(true));
        const QString after = m_tree + "/after.txt";
        ASSERT_TRUE(sxtest::WriteFile(after, "omegaword\n"));
        EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"), QJsonArray{QJsonArray{after}}),
                  QJsonValue(true));
        EXPECT_TRUE(WaitForIndexed(after, QStringLiteral("omegaword")));
    }
    // The budget all connections share (96 MiB) and what reading costs beside it; the
    // service stays under 300 MB at its peak.
    const qint64 peakAfter = sxtest::PeakResidentBytes(pid) / 1024;
    ASSERT_GT(peakAfter, 0) << "the service ended";
    EXPECT_LT((peakAfter - peakBefore) / 1024, 200) << peakBefore << " KiB before";
    EXPECT_LT(peakAfter / 1024, 300);
}

TEST_F(RpcLimitsTest, ClientStringsReachTheLogEscapedAndCut) {
    auto service = StartForeground();
    const QString forged = QStringLiteral("/no/such\n[2024/01/01-000000] [    1 : Forged.cpp]\tok");
    const QString hostile = forged + QStringLiteral("\x1b[2J") + QString(10240, QLatin1Char('y'));
    EXPECT_EQ(Result(QStringLiteral("IsIndexDrive"), QJsonArray{hostile}), QJsonValue(false));
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"), QJsonArray{QJsonArray{hostile}}),
              QJsonValue(true));
    const QString escaped =
        QStringLiteral("/no/such\\x0A[2024/01/01-000000] [    1 : Forged.cpp]\\x09ok\\x1B[2J");
    const QString length = QStringLiteral("\u2026 (%1 characters)").arg(hostile.size());
    QString log;
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            log = LogText();
            return log.count(escaped) == 2;
        },
        30000))
        << log.toStdString();
    // Each mention is one line of the service's own making, cut after 200 characters.
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Forged.cpp"))) {
            EXPECT_TRUE(line.startsWith(QLatin1Char('['))) << line.toStdString();
            EXPECT_TRUE(line.contains(escaped + QString(200 - forged.size() - 4, 'y') + length))
                << line.toStdString();
        }
    }
    EXPECT_FALSE(log.contains(QChar(0x1b)));
    EXPECT_FALSE(log.contains(QString(201, QLatin1Char('y'))));
}
