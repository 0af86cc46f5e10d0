// The started indexing pipeline against extractor programs that misbehave: stand-ins
// that hang, crash, claim more answer bytes than the segment holds, write a
// believable length over junk bytes, or exit without writing replace both
// extractors. Whatever they do, the document (on disk or in
// an archive) is indexed with an empty text (its name still finds it), the
// short-text warning is logged for a parsed one, no extraction segment, extractor
// process or extracted member copy is left behind, and the next document is
// indexed as usual.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QVariantList>
#include <cerrno>
#include <optional>

#include "DocFile.h"
#include "FakeExtractorLog.h"
#include "HostileExtractorCases.h"
#include "IndexedPaths.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "QtPrinters.h"
#include "QuietSearchCallBack.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "rules/IndexRule.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"

namespace {

using sxtest::HostileCase;
using sxtest::kHostileCases;

constexpr int kWaitMs = 30000;

bool ProcessExists(qint64 pid) {
    // A zombie still exists: an extractor that was never waited for counts.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// The extraction segments this process has in /dev/shm (named after its pid).
QStringList OwnSegments() {
    const QString prefix = QStringLiteral("SXSM%1").arg(::getpid(), 7, 10, QLatin1Char('0'));
    return QDir("/dev/shm").entryList({prefix + "*"}, QDir::System | QDir::Files);
}

}  // namespace

class HostileExtractorTest : public CIndexerTestTree,
                             public ::testing::WithParamInterface<HostileCase> {
protected:
    void SetUp() override {
        // Read once per process: set before the first document asks for them. The
        // finish wait ends a hanging extractor after five seconds (time enough for
        // the stand-in to start and log itself on a loaded machine).
        const QByteArray program =
            QByteArray(SX_FAKE_PROGRAM_DIR "/fake_extractor_") + GetParam().mode;
        qputenv("SX_DOCTEXT_PROGRAM", program);
        qputenv("SX_FORMATHELPER_PROGRAM", program);
        qputenv("SX_EXTRACT_START_WAIT_MS", "10000");
        qputenv("SX_EXTRACT_FINISH_WAIT_MS", "5000");
        m_runLog = sxtest::TestRoot() + "/extractor.log";
        qputenv("FAKE_EXTRACTOR_LOG", m_runLog.toUtf8());
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        AddFileType(".docx");
        SetFileTypeStat(".docx", 0);
        SetRule(".docx", IndexRuleAll, {});
        ASSERT_TRUE(m_indexer->LoadIndexes());
        m_indexer->Start();
    }

    void Report(const QString& path) {
        m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(path)), false);
    }

    void ReportArchive(const QString& path) {
        const QFileInfo info(path);
        _tag_SX_PACFILE_DATA item;
        item.path = path;
        item.modifyTime = info.lastModified().toSecsSinceEpoch();
        item.size = info.size();
        m_indexer->AddArchive(item, false);
    }

    // Every run of the stand-in has ended and been waited for, and no extraction
    // segment of this process is left.
    void ExpectNothingLeftBehind() const {
        const QList<qint64> runs = ExtractorRuns();
        EXPECT_FALSE(runs.isEmpty()) << "the stand-in extractor never ran";
        for (const qint64 pid : runs) {
            EXPECT_FALSE(ProcessExists(pid)) << "extractor " << pid << " left behind";
        }
        EXPECT_TRUE(OwnSegments().isEmpty()) << OwnSegments().join(' ').toStdString();
    }

    // The paths of the documents holding word, sorted, and the stored text of
    // textOf (without its name line), read through the search engine.
    QStringList Find(const QString& word, const QString& textOf = QString(),
                     QString* text = nullptr) {
        sxtest::CQuietSearchCallBack callback;
        CSearch search(m_drive, CIndexerTestAccess(*m_indexer).IndexDir(), &callback);
        EXPECT_TRUE(search.Load());
        const QStringList paths = sxtest::FindIndexedPaths(search, word);
        if (text != nullptr) {
            EXPECT_TRUE(search.GetFileText(GetPathFileId(textOf), *text));
        }
        search.Close();
        return paths;
    }

    QList<qint64> ExtractorRuns() const { return sxtest::FakeExtractorRuns(m_runLog); }

    QString m_runLog;
};

TEST_P(HostileExtractorTest, TheDocumentIsIndexedWithoutTextAndTheNextOneAsUsual) {
    // Captured until the pipeline has settled; released before any check, so that
    // failures are seen.
    std::optional<sxtest::StdoutCapture> capture(std::in_place);
    const QString hostile =
        MakeFile("docs/hostilereport.docx", sxtest::ReadFile(SX_OFFICE_FIXTURES "/sample.docx"));
    Report(hostile);
    const bool firstIn = WaitForPaths({hostile}, kWaitMs);
    // Reported only once the first is in: the pipeline goes on after the failure.
    const QString next = MakeFile("text/nextdocument.txt", "followingdocword comes next");
    Report(next);
    const bool bothIn = WaitForPaths({hostile, next}, kWaitMs);
    const bool idle = sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, kWaitMs);
    const QStringList log = capture->Lines();
    capture.reset();
    ASSERT_TRUE(firstIn);
    ASSERT_TRUE(bothIn);
    ASSERT_TRUE(idle);
    m_indexer->FlushAndSyncIndexes();

    QString text = QStringLiteral("unread");
    EXPECT_EQ(Find("hostilereport", hostile, &text), QStringList{hostile});
    // The stored content is the name alone: no text came with it.
    EXPECT_EQ(text, QFileInfo(hostile).completeBaseName());
    EXPECT_TRUE(Find("serlixdocxword").isEmpty());  // the document's own words
    EXPECT_EQ(Find("followingdocword"), QStringList{next});
    const QString warning = QStringLiteral("Warning file %1[%2] texts length (0).")
                                .arg(QString::number(GetPathFileId(hostile)), hostile);
    EXPECT_EQ(log.filter(warning).size(), 1) << log.join('\n').toStdString();

    ExpectNothingLeftBehind();
}

// A member of an archive is extracted on the archive worker, which writes it at once.
TEST_P(HostileExtractorTest, AnArchiveMemberIsIndexedWithoutTextAndItsSiblingAsUsual) {
    const QString zip =
        MakeZip("packs/bundle.zip",
                {{"memberreport.docx", sxtest::ReadFile(SX_OFFICE_FIXTURES "/sample.docx")},
                 {"sibling.txt", "siblingmemberword after it"}});
    ReportArchive(zip);
    const QString member = zip + "/memberreport.docx";
    ASSERT_TRUE(WaitForPaths({zip, member, zip + "/sibling.txt"}, kWaitMs));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, kWaitMs));
    m_indexer->FlushAndSyncIndexes();

    QString text;
    // The archive's own entry lists its members' names, so it is found as well.
    const QStringList found = Find("memberreport", member, &text);
    EXPECT_TRUE(found.contains(member)) << found.join(' ').toStdString();
    EXPECT_EQ(text, QStringLiteral("memberreport"));
    EXPECT_TRUE(Find("serlixdocxword").isEmpty());
    EXPECT_EQ(Find("siblingmemberword"), QStringList{zip + "/sibling.txt"});
    ExpectNothingLeftBehind();
    // The member's extracted copy is gone with its document.
    EXPECT_TRUE(sxtest::WaitUntil(
        [] {
            return QDir(GetIndexerTempDir())
                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty();
        },
        kWaitMs))
        << GetIndexerTempDir().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Extractor, HostileExtractorTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });
