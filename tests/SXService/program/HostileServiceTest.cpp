// The running index service with misbehaving programs in place of both extractors
// (they hang, crash, claim more answer bytes than the segment holds, write a
// believable length over junk bytes, or exit without writing), with short extraction waits: the
// service survives, indexes a Word document (office extractor) and a mind map (special-format
// extractor) with an empty text, so that their names alone find them, logs the short-text warning
// once for each, leaves no extractor process and no extraction segment behind, and
// goes on to index the next document.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "../HostileExtractorCases.h"
#include "FakeExtractorLog.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "indexer/Indexer.h"

namespace {

using sxtest::HostileCase;
using sxtest::kHostileCases;

constexpr int kWaitMs = 90000;

// A FreeMind map, long enough to be handed to an extractor.
const char kMindMap[] =
    "<map version=\"1.0.1\">\n"
    "  <node TEXT=\"serlixmmword central topic\">\n"
    "    <node TEXT=\"first branch of the map\"/>\n"
    "  </node>\n"
    "</map>\n";

}  // namespace

class HostileServiceTest : public CServiceProgramTest,
                           public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        IndexTypesBelowTree({QStringLiteral(".docx"), QStringLiteral(".mm")});
        const QString program =
            QStringLiteral(SX_FAKE_PROGRAM_DIR "/fake_extractor_") + QLatin1String(GetParam().mode);
        m_runLog = sxtest::TestRoot() + "/extractor.log";
        // A hanging extractor is ended after five seconds (time enough for the
        // stand-in to start and log itself on a loaded machine).
        m_env.insert(QStringLiteral("SX_DOCTEXT_PROGRAM"), program);
        m_env.insert(QStringLiteral("SX_FORMATHELPER_PROGRAM"), program);
        m_env.insert(QStringLiteral("SX_EXTRACT_START_WAIT_MS"), QStringLiteral("10000"));
        m_env.insert(QStringLiteral("SX_EXTRACT_FINISH_WAIT_MS"), QStringLiteral("5000"));
        m_env.insert(QStringLiteral("FAKE_EXTRACTOR_LOG"), m_runLog);
    }

    QList<qint64> ExtractorRuns() const { return sxtest::FakeExtractorRuns(m_runLog); }

    QString Warning(const QString& path) const {
        return QStringLiteral("Warning file %1[%2] texts length (0).")
            .arg(QString::number(GetPathFileId(path)), path);
    }

    QString m_runLog;
};

TEST_P(HostileServiceTest, DocumentsAreIndexedWithoutTextAndTheServiceGoesOn) {
    const QString report = m_tree + "/hostilereport.docx";
    const QString map = m_tree + "/hostilemap.mm";
    ASSERT_TRUE(sxtest::WriteFile(report, sxtest::ReadFile(SX_OFFICE_FIXTURES "/sample.docx")));
    ASSERT_TRUE(sxtest::WriteFile(map, kMindMap));
    auto service = StartForeground();
    const qint64 pid = LockPid();
    ASSERT_EQ(pid, service->processId());

    QHash<QString, QString> texts;
    // The stored content is the name alone: no text came with either.
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            texts = IndexedTexts();
            return texts.value(report) == QLatin1String("hostilereport") &&
                   texts.value(map) == QLatin1String("hostilemap");
        },
        kWaitMs))
        << QStringList(texts.keys()).join(' ').toStdString();
    EXPECT_FALSE(texts.value(report).contains(QLatin1String("serlixdocxword")));
    EXPECT_FALSE(texts.value(map).contains(QLatin1String("serlixmmword")));

    // The service goes on with the next document.
    const QString next = m_tree + "/nextdocument.txt";
    ASSERT_TRUE(sxtest::WriteFile(next, "followingdocword comes next"));
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFiles"),
                     QJsonObject{{QStringLiteral("qslFiles"), QJsonArray{next}}}),
              QJsonValue(true));
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] { return IndexedTexts().value(next).contains(QLatin1String("followingdocword")); },
        kWaitMs));
    EXPECT_EQ(service->state(), QProcess::Running)
        << "exit status " << service->exitStatus() << ", code " << service->exitCode();
    EXPECT_EQ(LockPid(), pid);

    EXPECT_EQ(LogCount(Warning(report)), 1) << LogText().toStdString();
    EXPECT_EQ(LogCount(Warning(map)), 1);
    const QList<qint64> runs = ExtractorRuns();
    EXPECT_FALSE(runs.isEmpty()) << "the stand-in extractor never ran";
    // Every run has ended and was waited for (a zombie still has its /proc entry).
    for (const qint64 run : runs) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(run)))
            << "extractor " << run << " left behind";
    }
    EXPECT_TRUE(SegmentsOf(pid).isEmpty()) << SegmentsOf(pid).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Extractor, HostileServiceTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });
