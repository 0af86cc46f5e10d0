// The started indexing pipeline end to end, with the real index store and the real
// extractor programs: a tree of office files, a zip holding a nested zip, a
// text-less PDF (recognised by the stand-in OCR helper) and plain texts is
// reported as the enumerator and the change listener report it; then a file
// changes, one is deleted, one is renamed (a removal plus an addition) and the
// deleted one comes back. Files swapped for FIFOs between listing and reading
// are skipped without stalling the pipeline. The drive's index is read back through the search
// engine, so a document counts only when its words are searchable.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <utility>
#include <vector>

#include "DocFile.h"
#include "FifoTrap.h"
#include "IndexedPaths.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "QtPrinters.h"
#include "QuietSearchCallBack.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kWaitMs = 30000;

QByteArray Fixture(const char* folder, const QString& name) {
    const QByteArray bytes = sxtest::ReadFile(QString(folder) + "/" + name);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
    return bytes;
}

// shapes.pdf grown past the size below which recognition is not worth it: a
// comment line of padding, then the trailer's cross-reference pointer again, so
// the file stays a valid PDF whose objects keep their offsets.
QByteArray PaddedTextlessPdf() {
    const QByteArray pdf = Fixture(SX_FORMAT_FIXTURES, "shapes.pdf");
    const int pointer = pdf.lastIndexOf("startxref");
    EXPECT_GE(pointer, 0);
    return pdf + "%" + QByteArray(16384, 'x') + "\n" + pdf.mid(pointer);
}

QStringList Sorted(QStringList paths) {
    paths.sort();
    return paths;
}

}  // namespace

class IndexerEndToEndTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        // Read once per process: set before the first document asks for them.
        qputenv("SX_DOCTEXT_PROGRAM", SX_DOCTEXT_BUILT);
        qputenv("SX_FORMATHELPER_PROGRAM", SX_FORMATHELPER_BUILT);
        qputenv("SX_OCR_HELPER_PROGRAM", SX_FAKE_PROGRAM_DIR "/fake_sxohelper");
        m_ocrLog = sxtest::TestRoot() + "/ocr.log";
        qputenv("FAKE_OCR_LOG", m_ocrLog.toUtf8());
        qputenv("FAKE_OCR_ANSWER", R"({"1": "scannedpageword on the recognised page"})");
        qputenv("FAKE_OCR_IDLE_MS", "2000");  // the helper ends soon after the test
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        for (const char* ext : {".docx", ".odt", ".xlsx", ".pdf"}) {
            AddFileType(ext);
            SetFileTypeStat(ext, 0);
            SetRule(ext, IndexRuleAll, {});
        }
        ASSERT_TRUE(m_indexer->LoadIndexes());
        m_indexer->Start();
    }

    // Reports a file as the enumerator does: archives to the archive queue, every
    // other file as a document.
    void Report(const QString& path) {
        const QFileInfo info(path);
        ReportListed(path, info.lastModified().toSecsSinceEpoch(), info.size());
    }
    // The same with the time and size the file had when it was listed.
    void ReportListed(const QString& path, qint64 modifyTime, qint64 size) {
        const QString suffix = QFileInfo(path).suffix();
        if (!IsArchiveExt("." + suffix)) {
            m_indexer->Update(
                boost::shared_ptr<CDocFile>(new CDocFile(path, suffix, modifyTime, size)), false);
            return;
        }
        _tag_SX_PACFILE_DATA item;
        item.path = path;
        item.modifyTime = modifyTime;
        item.size = size;
        m_indexer->AddArchive(item, false);
    }

    // Waits until every queue is drained and the writes are committed.
    void Settle() {
        ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, kWaitMs));
        m_indexer->FlushAndSyncIndexes();
    }

    // The paths of the present documents holding word, sorted, read by a search
    // on the drive's index as the search program runs it.
    QStringList Find(const QString& word) {
        sxtest::CQuietSearchCallBack callback;
        CSearch search(m_drive, CIndexerTestAccess(*m_indexer).IndexDir(), &callback);
        EXPECT_TRUE(search.Load());
        const QStringList paths = sxtest::FindIndexedPaths(search, word);
        search.Close();
        return paths;
    }

    QStringList OcrRequests() const {
        return QString::fromUtf8(sxtest::ReadFile(m_ocrLog)).split('\n').filter("request ");
    }

    static QSet<qint64> IdsOf(const QStringList& paths) {
        QSet<qint64> ids;
        for (const QString& path : paths) {
            ids.insert(GetPathFileId(path));
        }
        return ids;
    }

    QString m_ocrLog;
};

TEST_F(IndexerEndToEndTest, ATreeAndItsChangesEndUpExactlyInTheDrivesIndex) {
    const QString docx = MakeFile("docs/report.docx", Fixture(SX_OFFICE_FIXTURES, "sample.docx"));
    const QString odt = MakeFile("docs/notes.odt", Fixture(SX_OFFICE_FIXTURES, "sample.odt"));
    const QString xlsx = MakeFile("docs/sheet.xlsx", Fixture(SX_OFFICE_FIXTURES, "sample.xlsx"));
    const QString pdf = MakeFile("scans/shapes.pdf", PaddedTextlessPdf());
    const QString kept = MakeFile("text/kept.txt", "plainkeptword stays");
    const QString changed = MakeFile("text/changed.txt", "firstversionword");
    const QString removed = MakeFile("text/removed.txt", "removedfileword goes and comes back");
    const QString renamed = MakeFile("text/old-name.txt", "renamedfileword moves");
    const QString innerZip = MakeZip("work/nested.zip", {{"b.txt", "innermemberword"}});
    const QString outer =
        MakeZip("packs/outer.zip",
                {{"a.txt", "outermemberword"}, {"in/nested.zip", sxtest::ReadFile(innerZip)}});
    ASSERT_TRUE(QFile::remove(innerZip));
    const QString inner = outer + "/in/nested.zip";

    const QStringList files{docx, odt, xlsx, pdf, kept, changed, removed, renamed, outer};
    for (const QString& path : files) {
        Report(path);
    }
    QStringList all = files;
    all << outer + "/a.txt" << inner << inner + "/b.txt";
    ASSERT_TRUE(WaitForPaths(all, kWaitMs));
    Settle();
    EXPECT_TRUE(RemovedIds().isEmpty());

    // Every kind of document is searchable by its own words, and only by them.
    EXPECT_EQ(Find("serlixdocxword"), QStringList{docx});
    EXPECT_EQ(Find("serlixodtword"), QStringList{odt});
    EXPECT_EQ(Find("serlixxlsxword"), QStringList{xlsx});
    EXPECT_EQ(Find("lighthouse"), Sorted({odt, docx, xlsx}));
    EXPECT_EQ(Find("scannedpageword"), QStringList{pdf});
    EXPECT_EQ(Find("plainkeptword"), QStringList{kept});
    EXPECT_EQ(Find("outermemberword"), QStringList{outer + "/a.txt"});
    EXPECT_EQ(Find("innermemberword"), QStringList{inner + "/b.txt"});
    const QHash<qint64, qint64> parents = IndexParents();
    EXPECT_EQ(parents.value(GetPathFileId(outer + "/a.txt")), GetPathFileId(outer));
    EXPECT_EQ(parents.value(GetPathFileId(inner)), GetPathFileId(outer));
    EXPECT_EQ(parents.value(GetPathFileId(inner + "/b.txt")), GetPathFileId(inner));

    // A change, a deletion and a rename, as the change listener reports them.
    ASSERT_TRUE(sxtest::WriteFile(changed, "secondversionword, a longer text"));
    Report(changed);
    ASSERT_TRUE(QFile::remove(removed));
    m_indexer->RemoveFile(removed, true);
    const QString moved = m_root + "/docs/moved-report.docx";
    ASSERT_TRUE(QFile::rename(docx, moved));
    m_indexer->RemoveFile(docx, true);
    Report(moved);
    all << moved;
    ASSERT_TRUE(WaitForPaths(all, kWaitMs));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return RemovedIds() == IdsOf({removed, docx}); }, kWaitMs));
    Settle();
    EXPECT_TRUE(Find("firstversionword").isEmpty());
    EXPECT_EQ(Find("secondversionword"), QStringList{changed});
    EXPECT_TRUE(Find("removedfileword").isEmpty());
    EXPECT_EQ(Find("serlixdocxword"), QStringList{moved});
    EXPECT_EQ(Find("lighthouse"), Sorted({moved, odt, xlsx}));

    // The deleted file comes back: it is returned, not added a second time.
    ASSERT_TRUE(sxtest::WriteFile(removed, "removedfileword goes and comes back"));
    Report(removed);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return RemovedIds() == IdsOf({docx}); }, kWaitMs));
    Settle();
    EXPECT_EQ(IndexPaths().size(), all.size());
    EXPECT_EQ(Find("removedfileword"), QStringList{removed});
    EXPECT_EQ(Find("plainkeptword"), QStringList{kept});
    EXPECT_EQ(Find("innermemberword"), QStringList{inner + "/b.txt"});

    // The text-less PDF was recognised once, and nothing else was.
    const QStringList requests = OcrRequests();
    ASSERT_EQ(requests.size(), 1) << requests.join(" | ").toStdString();
    EXPECT_TRUE(requests[0].endsWith("/shapes.pdf")) << requests[0].toStdString();
}

TEST_F(IndexerEndToEndTest, FilesSwappedForFifosAfterListingAreSkippedAndIndexingGoesOn) {
    const QString good = MakeFile("swap/good.txt", "steadyfileword");
    QStringList fifos{MakeFile("swap/first.txt", "swappedawayword"),
                      MakeFile("swap/second.txt", "swappedawayword"),
                      MakeZip("swap/pack.zip", {{"m.txt", "swappedmemberword"}})};
    std::vector<std::pair<qint64, qint64>> listed;
    for (const QString& path : fifos) {
        const QFileInfo info(path);
        listed.emplace_back(info.lastModified().toSecsSinceEpoch(), info.size());
    }
    // Listed as regular files, FIFOs without a writer by the time they are read.
    for (const QString& path : fifos) {
        ASSERT_TRUE(sxtest::MakeFifo(path));
    }
    ASSERT_TRUE(sxtest::ReturnsWithin(
        [&] {
            for (int i = 0; i < fifos.size(); ++i) {
                ReportListed(fifos[i], listed[size_t(i)].first, listed[size_t(i)].second);
            }
            Report(good);
            Settle();
        },
        fifos, 2 * kWaitMs));
    EXPECT_EQ(Find("steadyfileword"), QStringList{good});
    EXPECT_EQ(Find("swappedawayword"), QStringList());
    EXPECT_EQ(Find("swappedmemberword"), QStringList());

    // A good file added afterwards is indexed.
    const QString later = MakeFile("swap/later.txt", "laterfileword");
    Report(later);
    Settle();
    EXPECT_EQ(Find("laterfileword"), QStringList{later});
}
