// The indexer's change decisions and document parsing with the real index store:
// what a report of a new, changed, removed, returned or future-dated file posts
// (item type, queue, end, drive) and records in the file-stat cache; routing to
// the OCR, large- and small-document queues; parsing into weighed index items; a
// text-less PDF recognised once; and whole runs through the started pipeline.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/Index.h"

namespace {

using DocItem = _tag_SX_DOCFILE_DATA;

// Seconds since the epoch. Reports built with this fixed time do not depend on when the test file
// was written to disk.
constexpr qint64 kTime = 1600000000;  // 2020-09-13

// Builds a report with a stated time and size, which need not match the file on disk, so a test
// can claim a change or a huge file without making one. The one-argument CDocFile constructor is
// used instead where the real file matters. The suffix comes before the time in the constructor
// but last here.
boost::shared_ptr<CDocFile> Doc(const QString& path, qint64 time, qint64 size,
                                const QString& suffix = "txt") {
    return boost::shared_ptr<CDocFile>(new CDocFile(path, suffix, time, size));
}

// Empties the queue as it reads it, so each later check sees only what was posted since the last
// call.
template <class Queue>
std::vector<DocItem> Take(Queue& queue) {
    return queue.TakeAll();
}

// A valid 1x1 PNG.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg"
    "==");

// Where the libFile test fakes are built (echo extractor, fake OCR helper).
QString FakeProgram(const QString& name) {
    // SX_FAKE_PROGRAM_DIR has to be defined by the build as a string.
    return QString(SX_FAKE_PROGRAM_DIR) + "/" + name;
}

}  // namespace

// Fixture for an indexer whose indexes are loaded but whose pipeline is not started. Posted items
// therefore stay in their queues until a test takes them; only the tests that call Start() let
// them run through to the index.
class IndexerDecisionsTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        CIndexerTestTree::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before m_indexer is used.
        if (IsSkipped() || HasFailure()) {
            return;
        }
        ASSERT_TRUE(m_indexer->LoadIndexes());
    }
    CIndexer& Indexer() { return *m_indexer; }
    CIndexerTestAccess Access() { return CIndexerTestAccess(*m_indexer); }
    // Looks the path up by its file id in the file-stat cache. Returns false and leaves stat
    // untouched when nothing is recorded, which is how tests tell "never recorded" from "recorded
    // as removed" (present is false).
    bool CachedStat(const QString& path, FileStat& stat) {
        // Held in a local so that the iterator below stays valid while it is read.
        const QHash<qint64, FileStat> stats = Access().FileStats();
        const auto it = stats.constFind(GetPathFileId(path));
        if (it == stats.constEnd()) {
            return false;
        }
        stat = *it;
        return true;
    }
    // While the flag is set, reports and parsing still return true but drop their work. Tests
    // clear it again before going on.
    void SetStop(bool stop) { Access().StopFlag() = stop; }
};

TEST_F(IndexerDecisionsTest, ANewDocumentIsPostedOnceAndRecorded) {
    const QString path = MakeFile("a.txt", "alpha text");
    EXPECT_TRUE(Indexer().Update(Doc(path, kTime, 10), true));
    // The same time and size as the recorded stat, so the queue must still hold one item below.
    EXPECT_TRUE(Indexer().Update(Doc(path, kTime, 10), true));  // unchanged: nothing more

    const std::vector<DocItem> items = Take(Access().SmallDocQueue());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, int(IndexWorkItemType::AddFile));
    EXPECT_EQ(items[0].indexKey, m_drive);
    EXPECT_EQ(items[0].weight, kDefaultItemWeight);
    // Counts new documents only: the update and return cases further down leave it at 0.
    EXPECT_EQ(Access().Submitted(), 1);
    FileStat stat;
    ASSERT_TRUE(CachedStat(path, stat));
    EXPECT_EQ(stat.modifyTime, kTime);
    EXPECT_EQ(stat.size, 10);
    EXPECT_TRUE(stat.present);
}

// Each case seeds the cache, sends one report and checks three results: the document queue, the
// index queue and the stat left in the cache. A returned file that also changed posts to both
// queues: cached {kTime, 10, removed} with a reported size of 11 gives a type 7 item, a type 2
// item and the stat {kTime, 11, present}.
TEST_F(IndexerDecisionsTest, DecisionsFollowTheCachedTimeSizeAndPresence) {
    struct Case {
        const char* name;
        FileStat cached;
        qint64 time, size;
        bool update;    // a type 2 item is posted
        bool returned;  // a type 7 item is posted
        FileStat after;
    };
    const Case kCases[] = {
        {"same", {kTime, 10, true}, kTime, 10, false, false, {kTime, 10, true}},
        {"new size", {kTime, 10, true}, kTime, 20, true, false, {kTime, 20, true}},
        // The time wins: its change is recorded and the size stays as it was.
        {"new time and size",
         {kTime, 10, true},
         kTime + 60,
         20,
         true,
         false,
         {kTime + 60, 10, true}},
        {"older time", {kTime, 10, true}, kTime - 60, 10, true, false, {kTime - 60, 10, true}},
        {"removed, same", {kTime, 10, false}, kTime, 10, false, true, {kTime, 10, true}},
        {"removed, changed", {kTime, 10, false}, kTime, 11, true, true, {kTime, 11, true}},
    };
    int n = 0;
    for (const Case& c : kCases) {
        // A new name per case gives a new file id, so no case sees the stat left by the one
        // before.
        const QString path = MakeFile(QString("case%1.txt").arg(n++), "text");
        // Seeding the cache directly avoids a first report, which would post an add item and raise
        // the submitted count.
        Access().SetFileStat(GetPathFileId(path), c.cached);
        Indexer().Update(Doc(path, c.time, c.size), false);

        const std::vector<DocItem> docs = Take(Access().SmallDocQueue());
        EXPECT_EQ(docs.size(), c.update ? 1u : 0u) << c.name;
        // EXPECT_EQ does not stop the test, so an empty result must not be indexed.
        if (!docs.empty()) {
            EXPECT_EQ(docs[0].type, int(IndexWorkItemType::UpdateFile)) << c.name;
        }
        const std::vector<DocItem> index = Take(Access().IndexQueue());
        EXPECT_EQ(index.size(), c.returned ? 1u : 0u) << c.name;
        if (!index.empty()) {
            EXPECT_EQ(index[0].type, int(IndexWorkItemType::ReturnFile)) << c.name;
            EXPECT_EQ(index[0].fileId, GetPathFileId(path)) << c.name;
        }
        FileStat after;
        ASSERT_TRUE(CachedStat(path, after)) << c.name;
        EXPECT_EQ(after.modifyTime, c.after.modifyTime) << c.name;
        EXPECT_EQ(after.size, c.after.size) << c.name;
        EXPECT_EQ(after.present, c.after.present) << c.name;
    }
    EXPECT_EQ(Access().Submitted(), 0);
}

TEST_F(IndexerDecisionsTest, DecisionsAreLoggedWithTheFileIdAndPath) {
    const QString path = MakeFile("logged.txt", "text");
    const QString empty = MakeFile("empty.txt", "");
    const QString id = QString::number(GetPathFileId(path));
    const QString emptyId = QString::number(GetPathFileId(empty));
    // Formats in the local time zone, as the log does, so the expected text holds wherever the
    // test runs.
    const auto localTime = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t).toString("yyyy-MM-ddTHH:mm:ss");
    };
    // Started after the files and ids are made, so that only output from the calls below is
    // compared.
    sxtest::StdoutCapture capture;
    Indexer().Update(Doc(path, kTime, 10), true);  // new: nothing logged
    Indexer().Update(Doc(path, kTime, 20), true);
    // The size is already cached as 20 by the previous report, so only the time differs and only
    // the time message is expected.
    Indexer().Update(Doc(path, kTime + 1, 20), true);
    Indexer().RemoveFile(m_root + "/never-seen.txt", true);  // unknown: nothing logged
    Indexer().RemoveFile(path, true);
    Indexer().ReturnFile(path, true);
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(empty)), true);
    // Only the empty file is parsed, because its warning comes from parsing and not from the
    // report. The three items queued for the other path are taken and discarded.
    for (DocItem& item : Take(Access().SmallDocQueue())) {
        if (item.document->GetFilePath() == empty) {
            CIndexer::ParseDocItem(item, &Indexer());
        }
    }
    const QStringList expected{
        QString("Update file %1[%2], old size (10) --> new size (20).").arg(id, path),
        QString("Update file %1[%2], old time (%3) --> new time (%4).")
            .arg(id, path, localTime(kTime), localTime(kTime + 1)),
        QString("Remove file %1[%2].").arg(id, path),
        QString("Return file %1[%2].").arg(id, path),
        QString("Warning file %1[%2] texts length (0).").arg(emptyId, empty),
    };
    QStringList messages;
    for (const QString& line : capture.Lines()) {
        // Drops everything up to the first tab, leaving the message text to compare.
        messages << line.section('\t', 1);
    }
    EXPECT_EQ(messages, expected);
}

// Both kinds of report return true although nothing is done, so the return value alone does not
// show that work was queued. The empty queues and the missing stats do.
TEST_F(IndexerDecisionsTest, FutureDatedAndStoppedReportsPostAndRecordNothing) {
    const QString future = MakeFile("future.txt", "text");
    const qint64 sixYears = QDateTime::currentDateTime().addYears(6).toSecsSinceEpoch();
    EXPECT_TRUE(Indexer().Update(Doc(future, sixYears, 4), true));
    EXPECT_TRUE(Indexer().UpdateNow(Doc(future, sixYears, 4)));

    const QString stopped = MakeFile("stopped.txt", "text");
    SetStop(true);
    EXPECT_TRUE(Indexer().Update(Doc(stopped, kTime, 4), true));
    _tag_SX_PACFILE_DATA archive;
    archive.path = MakeFile("stopped.zip", "zip bytes");
    // Even a forced archive must be dropped while stopping.
    archive.force = true;
    EXPECT_TRUE(Indexer().AddArchive(archive, true));
    SetStop(false);

    FileStat stat;
    EXPECT_FALSE(CachedStat(future, stat));
    EXPECT_FALSE(CachedStat(stopped, stat));
    EXPECT_EQ(Access().SmallDocQueue().Size(), 0);
    EXPECT_EQ(Access().ArchiveQueue().Size(), 0);
    EXPECT_EQ(Access().Submitted(), 0);
}

TEST_F(IndexerDecisionsTest, DocumentsAreRoutedByKindAndSize) {
    const QString image = MakeFile("pixel.png", kPng);
    const QString big = MakeFile("big.docx", "x");
    const QString small = MakeFile("small.docx", "x");
    const QString text = MakeFile("large.txt", "x");
    // The sizes are the reports', so any threshold can be crossed.
    const qint64 threshold = Access().ParallelThreshold();
    Indexer().Update(Doc(image, kTime, kPng.size(), "png"), false);
    // The limit is exclusive: threshold + 1 goes to the large queue, and exactly threshold stays
    // in the small one.
    Indexer().Update(Doc(big, kTime, threshold + 1, "docx"), false);
    Indexer().Update(Doc(small, kTime, threshold, "docx"), false);
    // Posted at the front, so it comes out before small.docx below although it was reported later.
    Indexer().Update(Doc(text, kTime, threshold + 1), true);  // plain text needs no extractor

    auto paths = [](const std::vector<DocItem>& items) {
        QStringList list;
        for (const DocItem& item : items) {
            list << item.document->GetFilePath();
        }
        return list;
    };
    EXPECT_EQ(paths(Take(Access().OcrQueue())), QStringList{image});
    EXPECT_EQ(paths(Take(Access().LargeDocQueue())), QStringList{big});
    EXPECT_EQ(paths(Take(Access().SmallDocQueue())), (QStringList{text, small}));
    EXPECT_EQ(Access().Submitted(), 4);
}

TEST_F(IndexerDecisionsTest, RemovalsReturnsAndTypeRemovalsGoToTheIndexQueue) {
    const QString second = "sxtest-second-drive";
    m_drives << second;
    // Loaded again so that the drive just added gets an index too; the calls without a drive
    // further down must reach both.
    ASSERT_TRUE(m_indexer->LoadIndexes());
    const QString known = MakeFile("known.txt", "text");
    const QString unknown = MakeFile("unknown.txt", "text");
    // Only the known file gets a stat. Without one, a removal by path posts nothing, as the next
    // check shows.
    Access().SetFileStat(GetPathFileId(known), FileStat{kTime, 4, true});
    auto& index = Access().IndexQueue();

    Indexer().RemoveFile(unknown, true);
    EXPECT_EQ(index.Size(), 0);

    Indexer().ReturnFile(known, true);  // present already: still posted, as asked
    // Overtakes the return posted just before, so the removal is items[0]. The cache follows the
    // order of the calls instead, and ends with the file not present.
    Indexer().RemoveFile(known, true);  // at the front
    std::vector<DocItem> items = Take(index);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].type, int(IndexWorkItemType::RemoveFile));
    EXPECT_EQ(items[0].indexKey, m_drive);
    EXPECT_EQ(items[0].fileId, GetPathFileId(known));
    EXPECT_EQ(items[1].type, int(IndexWorkItemType::ReturnFile));
    FileStat stat;
    ASSERT_TRUE(CachedStat(known, stat));
    EXPECT_FALSE(stat.present);

    // The file is already marked as removed, yet this form still posts one item for each loaded
    // index.
    Indexer().RemoveFile(QString(), known, true);  // no drive: every index
    Indexer().RemoveFileType("txt", true);
    items = Take(index);
    QStringList seen;
    for (const DocItem& item : items) {
        // The two-string arg() fills both places in one pass, so a percent sign in a key or path
        // is not taken for a placeholder.
        seen << QString("%1 %2 %3").arg(item.type).arg(item.indexKey, item.oldPath);
    }
    // Both lists are sorted because the order in which the drives are visited is not part of the
    // check.
    seen.sort();
    // Type 5 items carry no oldPath, hence the trailing space; type 6 items carry the file suffix
    // there.
    QStringList expected{QString("5 %1 ").arg(m_drive), QString("5 %1 ").arg(second),
                         QString("6 %1 txt").arg(m_drive), QString("6 %1 txt").arg(second)};
    expected.sort();
    EXPECT_EQ(seen, expected);
}

TEST_F(IndexerDecisionsTest, AnUnchangedArchiveIsDroppedUnlessForced) {
    _tag_SX_PACFILE_DATA archive;
    archive.path = MakeFile("a.zip", "zip bytes");
    archive.modifyTime = kTime;
    archive.size = 9;
    // The same time and size as the archive, so the first report counts as unchanged.
    Access().SetFileStat(GetPathFileId(archive.path), FileStat{kTime, 9, true});
    auto& queue = Access().ArchiveQueue();
    Indexer().AddArchive(archive, false);
    EXPECT_EQ(queue.Size(), 0);
    archive.force = true;
    Indexer().AddArchive(archive, false);
    // The queued item keeps its own copy: items[1].force is still true at the end.
    archive.force = false;
    archive.size = 10;  // changed
    Indexer().AddArchive(archive, true);
    const std::vector<_tag_SX_PACFILE_DATA> items = queue.TakeAll();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].size, 10);  // pushed at the front
    EXPECT_TRUE(items[1].force);
}

TEST_F(IndexerDecisionsTest, ParsingWeighsTheItemByItsTextAndStoppedItemsAreForgotten) {
    const QString path = MakeFile("words.txt", "twelve chars");
    boost::shared_ptr<CDocFile> doc(new CDocFile(path));
    Indexer().Update(doc, true);
    std::vector<DocItem> items = Take(Access().SmallDocQueue());
    ASSERT_EQ(items.size(), 1u);
    // Called directly in place of a started pipeline. It reads the text, sets the weight and
    // passes the item on to the index queue.
    EXPECT_TRUE(CIndexer::ParseDocItem(items[0], &Indexer()));
    items = Take(Access().IndexQueue());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].document->GetText(), "twelve chars");
    EXPECT_EQ(items[0].weight, 18);  // 12 characters x 1.5

    // Work dropped while stopping is not recorded as done: the next report posts it.
    SetStop(true);
    // The stat recorded by the first report must be erased here. Otherwise the next report, with
    // the same time and size, would be judged unchanged and the dropped document would never be
    // indexed.
    EXPECT_TRUE(CIndexer::ParseDocItem(items[0], &Indexer()));
    SetStop(false);
    EXPECT_EQ(Access().IndexQueue().Size(), 0);
    FileStat stat;
    EXPECT_FALSE(CachedStat(path, stat));
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(path)), true);
    EXPECT_EQ(Access().SmallDocQueue().Size(), 1);
}

TEST_F(IndexerDecisionsTest, ATextlessPdfIsRecognisedOnceThenIndexed) {
    const QString extractor = FakeProgram("fake_extractor_echo");
    const QString ocr = FakeProgram("fake_sxohelper");
    ASSERT_TRUE(QFileInfo(extractor).isExecutable()) << extractor.toStdString();
    ASSERT_TRUE(QFileInfo(ocr).isExecutable()) << ocr.toStdString();
    const QString ocrLog = sxtest::TestRoot() + "/ocr.log";
    // The environment is set before Start(), so that it is in place when the pipeline runs the
    // programs.
    qputenv("SX_DOCTEXT_PROGRAM", extractor.toUtf8());
    qputenv("SX_FORMATHELPER_PROGRAM", extractor.toUtf8());
    qputenv("SX_OCR_HELPER_PROGRAM", ocr.toUtf8());
    qputenv("FAKE_OCR_LOG", ocrLog.toUtf8());
    qputenv("FAKE_OCR_IDLE_MS", "500");  // the helper ends soon after the test

    // Big enough to be worth recognising; the extractor answers one character.
    const QString scan = MakeFile("scan.PDF", "%PDF-1.4\n" + QByteArray(13000, ' '));
    // The fake extractor's reply for a document lies beside it, under the same name plus
    // ".answer". Both PDFs have the same 13009 bytes, so the length of the reply decides which one
    // is recognised: one character against two words.
    MakeFile("scan.PDF.answer", "x");
    const QString text = MakeFile("text.pdf", "%PDF-1.4\n" + QByteArray(13000, ' '));
    MakeFile("text.pdf.answer", "two words");

    m_indexer->Start();
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(scan)), false);
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(text)), false);
    ASSERT_TRUE(WaitForPaths({scan, text}, 60000));
    // Waiting for idle as well lets a second, unwanted recognition show up in the log before it is
    // read.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 30000));
    // The scan counts once, although it also went through recognition.
    EXPECT_EQ(Access().Indexed(), 2);
    const QStringList requests =
        QString::fromUtf8(sxtest::ReadFile(ocrLog)).split('\n').filter("request");
    ASSERT_EQ(requests.size(), 1) << requests.join(" | ").toStdString();
    EXPECT_TRUE(requests[0].endsWith("scan.PDF"));
}

TEST_F(IndexerDecisionsTest, ReportedChangesEndUpInTheDrivesIndex) {
    const QString kept = MakeFile("docs/kept.txt", "kept text");
    const QString changed = MakeFile("docs/changed.txt", "first text");
    const QString removed = MakeFile("docs/removed.txt", "removed text");
    const QString renamed = MakeFile("docs/old-name.txt", "renamed text");
    m_indexer->Start();
    for (const QString& path : {kept, changed, removed, renamed}) {
        Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(path)), false);
    }
    // All four must be in the index before they are changed, so that the later reports act on
    // indexed documents and do not race the first parse.
    ASSERT_TRUE(WaitForPaths({kept, changed, removed, renamed}));

    // A change, a deletion and a rename (a removal plus an addition).
    ASSERT_TRUE(sxtest::WriteFile(changed, "second, longer text"));
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(changed)), false);
    ASSERT_TRUE(QFile::remove(removed));
    Indexer().RemoveFile(removed, true);
    const QString newName = m_root + "/docs/new-name.txt";
    ASSERT_TRUE(QFile::rename(renamed, newName));
    // The file id comes from the path, so the new name is a different document: the old id is
    // removed and the new one added.
    Indexer().RemoveFile(renamed, true);
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(newName)), false);
    // Removed files keep their paths in the index and are only marked, so the old names are still
    // expected here; RemovedIds() tells them apart.
    ASSERT_TRUE(WaitForPaths({kept, changed, removed, renamed, newName}));
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            return RemovedIds() == QSet<qint64>{GetPathFileId(removed), GetPathFileId(renamed)};
        },
        20000));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));

    QHash<qint64, IndexFileStat> stats;
    // Read from the index itself and not from the indexer's cache, so this checks what was stored.
    ASSERT_TRUE(m_indexer->GetIndex(m_drive)->LoadFileStats(stats));
    EXPECT_EQ(stats.value(GetPathFileId(changed)).size, QFileInfo(changed).size());

    // The removed file comes back: one report returns it.
    ASSERT_TRUE(sxtest::WriteFile(removed, "removed text"));
    // Works whether or not the rewritten file has a new modification time: a removed file is
    // returned in both cases, and a changed one is also updated.
    Indexer().Update(boost::shared_ptr<CDocFile>(new CDocFile(removed)), false);
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return RemovedIds() == QSet<qint64>{GetPathFileId(renamed)}; }, 20000));
    // Four first reports plus the new name. The change and the returned file are not counted.
    EXPECT_EQ(Access().Submitted(), 5);
}
