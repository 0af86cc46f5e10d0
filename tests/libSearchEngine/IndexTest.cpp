// The index writer's document operations, seen through its own loads and through
// a separate read-only connection as the search program sees the index: adding,
// updating, removing, returning and deleting documents, removal by type, renames
// of files, folders and archives, batching, and refusal of writes without waiting
// while the index is busy.
#include "ChildProcess.h"
#include "store/Index.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "IndexDbFixture.h"
#include "IndexWriterFixture.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"

namespace {

using sxtest::IndexWriterTest;

// The id follows from the path alone. The tests can therefore name the id a document must have,
// also after a rename, without asking the index.
qint64 IdOf(const QString& path) {
    return CDocFile::MakeFileId(path);
}

TEST_F(IndexWriterTest, NewFolderGetsAnEmptyOwnerOnlyIndex) {
    CIndex& index = MakeIndex();
    EXPECT_EQ(index.GetDrive(), m_volume);
    ASSERT_TRUE(index.Open());
    EXPECT_TRUE(QFileInfo::exists(IndexFile()));
    EXPECT_EQ(sxtest::FileMode(IndexFile()), 0600);
    QString marker;
    ASSERT_TRUE(GetSettingValue(IndexFile(), marker));
    // The setting is kept under the path of the index file, and opening a new index leaves it at
    // "0".
    EXPECT_EQ(marker, "0");
    EXPECT_FALSE(index.IsPopulated());
    QVector<qint64> ids;
    // An empty index is a successful load with no ids, not a failure.
    EXPECT_TRUE(index.LoadFileIds(ids));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(m_callback.Calls().isEmpty());  // nothing was there to remove
    // The log and its index, made by the first write, are owner-only as well.
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "text"), true));
    // Checked while the index is open, since SQLite normally deletes both files when the last
    // connection closes.
    EXPECT_EQ(sxtest::FileMode(IndexCacheFilePath(IndexFile())), 0600);
    EXPECT_EQ(sxtest::FileMode(IndexWalIndexFilePath(IndexFile())), 0600);
}

TEST_F(IndexWriterTest, AddedDocumentsAreLoadedAndFoundByAReader) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    const auto text = MakeDoc("a.txt", "Hello World", 1700000001);
    const auto chinese = MakeDoc("b.txt", QString::fromUtf8("中文搜索引擎"), 1700000002);
    const auto archive = MakeDoc("x.zip", "");
    // The member carries the id of its archive; this is the link that LoadParents returns below.
    const auto member = MakeDoc("x.zip/m.txt", "inner Words", 1700000003, archive->GetFileId(), 2);
    for (const auto& doc : {text, chinese, archive, member}) {
        // Waiting makes each write committed on return, which the reader connection used by Match
        // depends on.
        ASSERT_TRUE(index.AddFile(doc, true)) << doc->GetFilePath().toStdString();
    }

    QHash<qint64, IndexFileStat> stats;
    ASSERT_TRUE(index.LoadFileStats(stats));
    ASSERT_EQ(stats.size(), 4);
    EXPECT_EQ(stats[text->GetFileId()].modifyTime, 1700000001);
    // "Hello World" has 11 characters.
    EXPECT_EQ(stats[text->GetFileId()].size, 11);
    EXPECT_TRUE(stats[text->GetFileId()].present);
    QHash<qint64, QString> paths;
    ASSERT_TRUE(index.LoadPaths(paths));
    EXPECT_EQ(paths[member->GetFileId()], PathOf("x.zip/m.txt"));
    QHash<qint64, qint64> parents;
    ASSERT_TRUE(index.LoadParents(parents));
    // Only documents inside a container have an entry; the three others are absent, not listed
    // with a parent of 0.
    EXPECT_EQ(parents, (QHash<qint64, qint64>{{member->GetFileId(), archive->GetFileId()}}));
    QSet<qint64> removed;
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    EXPECT_TRUE(removed.isEmpty());

    // The search ignores case in both directions: a lower-case query finds "Hello" and an
    // upper-case one finds "World".
    EXPECT_EQ(Match("hello"), QStringList{"a.txt"});
    EXPECT_EQ(Match("WORLD"), QStringList{"a.txt"});
    // The query is a part of a longer run without spaces, so the text cannot have been split at
    // blanks only.
    EXPECT_EQ(Match(QString::fromUtf8("搜索")), QStringList{"b.txt"});
    EXPECT_EQ(Match("words"), QStringList{"m.txt"});
}

TEST_F(IndexWriterTest, UpdateRemoveReturnAndDeleteChangeOneDocument) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    // One id serves for the whole test, because the path never changes.
    const qint64 id = IdOf(PathOf("a.txt"));
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "alpha"), true));
    ASSERT_TRUE(index.UpdateFile(MakeDoc("a.txt", "beta", 1700000100), true));
    // An update must take the old words out of the full-text data, not only add the new ones.
    EXPECT_TRUE(Match("alpha").isEmpty());
    EXPECT_EQ(Match("beta"), QStringList{"a.txt"});
    QHash<qint64, IndexFileStat> stats;
    ASSERT_TRUE(index.LoadFileStats(stats));
    EXPECT_EQ(stats[id].modifyTime, 1700000100);

    // Adding a known document again rewrites it instead of adding a second one.
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "gamma"), true));
    EXPECT_EQ(DocumentCount(), 1);
    EXPECT_EQ(Match("gamma"), QStringList{"a.txt"});

    // RemoveFile puts the id into the removed set, and ReturnFile takes it out again without the
    // document being passed in anew. DeleteFile further down drops the document itself, and its
    // text with it.
    ASSERT_TRUE(index.RemoveFile(id, true));
    QSet<qint64> removed;
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    EXPECT_EQ(removed, QSet<qint64>{id});
    ASSERT_TRUE(index.ReturnFile(id, true));
    removed.clear();
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    EXPECT_TRUE(removed.isEmpty());

    ASSERT_TRUE(index.DeleteFile(id, true));
    EXPECT_EQ(DocumentCount(), 0);
    EXPECT_TRUE(Match("gamma").isEmpty());
    // The path gives the same id as before, so this add succeeds only if the deletion left no row
    // behind that clashes with it.
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "delta"), true));
    EXPECT_EQ(Match("delta"), QStringList{"a.txt"});
}

TEST_F(IndexWriterTest, PopulatedMeansMoreThanTenDocuments) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (int i = 0; i < 10; ++i) {
        // These writes do not wait and may still be in an open batch, so IsPopulated has to count
        // documents that other connections cannot see yet. Ten are not enough; the eleventh tips
        // it.
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("f%1.txt").arg(i), "text"), false));
    }
    EXPECT_FALSE(index.IsPopulated());
    ASSERT_TRUE(index.AddFile(MakeDoc("f10.txt", "text"), false));
    EXPECT_TRUE(index.IsPopulated());
}

TEST_F(IndexWriterTest, RemoveFileTypeMarksTheTypeAndMembersOfItsArchives) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    const auto archive = MakeDoc("x.zip", "");
    const auto docs = {MakeDoc("a.txt", "one"), MakeDoc("b.txt", "two"), MakeDoc("c.md", "three"),
                       archive,
                       MakeDoc("x.zip/in.md", "four", 1700000000, archive->GetFileId(), 1)};
    for (const auto& doc : docs) {
        ASSERT_TRUE(index.AddFile(doc, false));
    }
    ASSERT_TRUE(index.RemoveFileType("txt"));
    QSet<qint64> removed;
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    // The archive and the two md files stay unmarked.
    EXPECT_EQ(removed, (QSet<qint64>{IdOf(PathOf("a.txt")), IdOf(PathOf("b.txt"))}));

    ASSERT_TRUE(index.RemoveFileType("zip"));
    removed.clear();
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    // The member in.md is marked because its container is a zip, although its own type is md. The
    // md file outside the archive is not marked, and the marks from the first call remain.
    EXPECT_EQ(removed, (QSet<qint64>{IdOf(PathOf("a.txt")), IdOf(PathOf("b.txt")),
                                     archive->GetFileId(), IdOf(PathOf("x.zip/in.md"))}));

    // Adding such a document again brings it back.
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "one again"), true));
    removed.clear();
    ASSERT_TRUE(index.LoadRemovedIds(removed));
    EXPECT_FALSE(removed.contains(IdOf(PathOf("a.txt"))));
    EXPECT_EQ(Match("again"), QStringList{"a.txt"});
}

TEST_F(IndexWriterTest, RenamedFileTakesTheNewIdPathAndLowerCaseSuffix) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "moving text"), true));
    // The file is moved on disk first and in the index second. The folder test below shows why the
    // order matters: documents are moved only when they exist at the new path.
    ASSERT_TRUE(QFile::rename(PathOf("a.txt"), PathOf("b.TXT")));
    ASSERT_TRUE(index.RenameFile(PathOf("a.txt"), PathOf("b.TXT"), true));

    QHash<qint64, QString> paths;
    ASSERT_TRUE(index.LoadPaths(paths));
    // The map holds a single entry, so the old id is gone and no second document was made.
    EXPECT_EQ(paths, (QHash<qint64, QString>{{IdOf(PathOf("b.TXT")), PathOf("b.TXT")}}));
    // The stored suffix is lower case while the path keeps the spelling on disk.
    EXPECT_EQ(ExtOf(IdOf(PathOf("b.TXT"))), "txt");
    EXPECT_EQ(Match("moving"), QStringList{"b.TXT"});

    // A new file at the old path is a new document.
    ASSERT_TRUE(index.AddFile(MakeDoc("a.txt", "fresh"), true));
    // The rename freed the id that belongs to the old path; otherwise this add would have
    // rewritten the moved document and the count would be 1.
    EXPECT_EQ(DocumentCount(), 2);
}

TEST_F(IndexWriterTest, RenamedFolderMovesEveryDocumentThatExistsAtItsNewPath) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    // The path a/x/a/y.txt contains the folder name twice. Replacing each occurrence would give
    // b/x/b/y.txt instead of b/x/a/y.txt.
    for (const char* name : {"a/x.txt", "a/x/a/y.txt", "a/gone.txt"}) {
        ASSERT_TRUE(index.AddFile(MakeDoc(name, "folder text"), false));
    }
    // Deleted before the folder moves, so this document is in the index but has no file at its new
    // path.
    ASSERT_TRUE(QFile::remove(PathOf("a/gone.txt")));
    ASSERT_TRUE(QDir().rename(PathOf("a"), PathOf("b")));
    // The old path ends in a slash and the new one does not; the joined paths must still have
    // exactly one slash between folder and name.
    ASSERT_TRUE(index.RenameFile(PathOf("a") + "/", PathOf("b"), true));

    QHash<qint64, QString> paths;
    ASSERT_TRUE(index.LoadPaths(paths));
    // Only the leading folder is replaced; a document missing at its new path
    // keeps its old id and path.
    const QHash<qint64, QString> expected = {{IdOf(PathOf("b/x.txt")), PathOf("b/x.txt")},
                                             {IdOf(PathOf("b/x/a/y.txt")), PathOf("b/x/a/y.txt")},
                                             {IdOf(PathOf("a/gone.txt")), PathOf("a/gone.txt")}};
    EXPECT_EQ(paths, expected);
}

TEST_F(IndexWriterTest, RenamedArchiveRewritesItsMembersPathsIdsAndContainer) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    const auto archive = MakeDoc("arc.zip", "");
    ASSERT_TRUE(index.AddFile(archive, false));
    for (const char* member : {"arc.zip/m1.txt", "arc.zip/d/m2.txt"}) {
        ASSERT_TRUE(
            index.AddFile(MakeDoc(member, "member", 1700000000, archive->GetFileId(), 1), false));
    }
    ASSERT_TRUE(QFile::rename(PathOf("arc.zip"), PathOf("new.zip")));
    // Only the archive is named in the call; its members have to be found and rewritten along with
    // it, also the one in a folder inside the archive.
    ASSERT_TRUE(index.RenameFile(PathOf("arc.zip"), PathOf("new.zip"), true));

    QHash<qint64, QString> paths;
    ASSERT_TRUE(index.LoadPaths(paths));
    const QHash<qint64, QString> expected = {
        {IdOf(PathOf("new.zip")), PathOf("new.zip")},
        {IdOf(PathOf("new.zip/m1.txt")), PathOf("new.zip/m1.txt")},
        {IdOf(PathOf("new.zip/d/m2.txt")), PathOf("new.zip/d/m2.txt")}};
    EXPECT_EQ(paths, expected);
    QHash<qint64, qint64> parents;
    ASSERT_TRUE(index.LoadParents(parents));
    // The archive's id follows from its path and so changes with the rename. Members that kept the
    // old container id would point to a document that no longer exists.
    EXPECT_EQ(parents,
              (QHash<qint64, qint64>{{IdOf(PathOf("new.zip/m1.txt")), IdOf(PathOf("new.zip"))},
                                     {IdOf(PathOf("new.zip/d/m2.txt")), IdOf(PathOf("new.zip"))}}));
}

TEST_F(IndexWriterTest, RenameOntoAnIndexedFileReplacesIt) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ASSERT_TRUE(index.AddFile(MakeDoc("t1.txt", "first"), false));
    ASSERT_TRUE(index.AddFile(MakeDoc("t2.txt", "second"), false));
    // QFile::rename does not overwrite an existing file, so the target has to go first.
    ASSERT_TRUE(QFile::remove(PathOf("t2.txt")));
    ASSERT_TRUE(QFile::rename(PathOf("t1.txt"), PathOf("t2.txt")));
    // The index still knows both documents at this point, and the renamed one needs the id that
    // the old t2.txt holds. The old document and its text must give way.
    ASSERT_TRUE(index.RenameFile(PathOf("t1.txt"), PathOf("t2.txt"), true));

    EXPECT_EQ(DocumentCount(), 1);
    EXPECT_EQ(Match("first"), QStringList{"t2.txt"});
    EXPECT_TRUE(Match("second").isEmpty());
    QVector<qint64> ids;
    ASSERT_TRUE(index.LoadFileIds(ids));
    EXPECT_EQ(ids, QVector<qint64>{IdOf(PathOf("t2.txt"))});
}

TEST_F(IndexWriterTest, WithoutWaitingThe301stWriteCommitsTheBatch) {
    // The environment variables below hold for the whole process, so the test gets its own and
    // leaves the other tests with the normal timers.
    SX_RUN_IN_OWN_PROCESS();
    // Keep the timers out of the way.
    qputenv("SX_INDEX_COMMIT_MS", "3600000");
    qputenv("SX_INDEX_MERGE_MS", "3600000");
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("d%1.txt").arg(i), "batch"), false));
    }
    // DocumentCount reads as another connection does: 300 accepted writes are still invisible. The
    // next one commits the batch and is itself part of it, hence 301.
    EXPECT_EQ(DocumentCount(), 0);
    ASSERT_TRUE(index.AddFile(MakeDoc("d300.txt", "batch"), false));
    EXPECT_EQ(DocumentCount(), 301);
    ASSERT_TRUE(index.AddFile(MakeDoc("d301.txt", "batch"), false));
    // This write opened a new batch, so the count stays until something commits it.
    EXPECT_EQ(DocumentCount(), 301);
    // A write with waiting is committed before it returns, with the batch before it.
    ASSERT_TRUE(index.AddFile(MakeDoc("w.txt", "waited"), true));
    // 301 from the first batch, then d301.txt and w.txt.
    EXPECT_EQ(DocumentCount(), 303);
}

TEST_F(IndexWriterTest, TextsWrittenInIdOrderAreSeenByEveryLaterWrite) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_INDEX_COMMIT_MS", "3600000");
    qputenv("SX_INDEX_MERGE_MS", "3600000");
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    // 200 writes stay below the 301 that commit a batch, so all of them are still pending when the
    // changes below arrive.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(
            index.AddFile(MakeDoc(QString("d%1.txt").arg(i), QString("common w%1").arg(i)), false));
    }
    // Writes of documents whose texts still wait find them there.
    ASSERT_TRUE(index.UpdateFile(MakeDoc("d5.txt", "renewed", 1700000100), false));
    ASSERT_TRUE(index.DeleteFile(IdOf(PathOf("d7.txt")), false));
    ASSERT_TRUE(index.AddFile(MakeDoc("d8.txt", "again"), false));  // known: rewritten
    index.Flush();
    EXPECT_EQ(DocumentCount(), 199);
    // Of the 200 texts with "common", d7 is deleted, and d5 and d8 have new texts without the
    // word, which leaves 197. Only d7 is missing from the document count of 199.
    EXPECT_EQ(Match("common").size(), 197);
    EXPECT_EQ(Match("renewed"), QStringList{"d5.txt"});
    EXPECT_EQ(Match("again"), QStringList{"d8.txt"});
    // The words w70 to w79 are in the index and do not match, so the query stands for a whole
    // word.
    EXPECT_TRUE(Match("w7").isEmpty());
    EXPECT_EQ(Match("w199"), QStringList{"d199.txt"});
    EXPECT_EQ(IntegrityCheck(), "ok");
    // Written as they came, every other text would have started a segment.
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, IndexFile(), true, false);
    // SQLite's full-text module keeps one row in this table for each segment. It closes the
    // pending segment when a document id is not larger than the one before, and ids made from
    // paths arrive in no order; few rows show that the texts were sorted first.
    EXPECT_LE(db.Query("SELECT count(*) FROM FileText_segdir").IntValue(0), 5);
}

TEST_F(IndexWriterTest, FailedWriteInABatchLosesOnlyThatDocument) {
    MakeIndex();
    ASSERT_TRUE(Index().Open());
    // The first index is opened only to create the tables. It is closed before another connection
    // writes the stray row.
    DestroyIndex();
    // A stray full-text row makes the last insert of one document fail.
    const qint64 badId = IdOf(PathOf("bad.txt"));
    {
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, IndexFile(), false);
        // The row takes the id that bad.txt will get but has no document belonging to it, so
        // inserting the text of bad.txt clashes on the id.
        CIdxSQLite3Statement stray =
            db.PrepareStatement("INSERT INTO FileText(docid, ext, content) VALUES(?1, 'txt', 'x')");
        stray.Bind(1, badId);
        stray.ExecSql();
    }
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("before%1.txt").arg(i), "kept"), false));
    }
    EXPECT_FALSE(index.AddFile(MakeDoc("bad.txt", "kept"), false));  // not done
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("after%1.txt").arg(i), "kept"), false));
    }
    index.Flush();
    EXPECT_EQ(DocumentCount(), 10);
    // bad.txt contains "kept" as well, so a leftover of it would make eleven matches.
    EXPECT_EQ(Match("kept").size(), 10);
    QVector<qint64> ids;
    ASSERT_TRUE(index.LoadFileIds(ids));
    EXPECT_FALSE(ids.contains(badId));
    EXPECT_EQ(ExtOf(badId), QString());  // its partial rows are gone
}

TEST_F(IndexWriterTest, BusyIndexRefusesWritesWithoutWaitingAndServesThemLater) {
    CIndex& first = MakeIndex();
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(first.AddFile(MakeDoc("old.txt", "old"), true));
    DestroyIndex();
    // The marker makes the next Open rebuild the index instead of using it; old.txt is there to
    // show that the old contents are dropped.
    ASSERT_TRUE(SetIndexDamageMarker(IndexFile(), true));

    // The rebuild asks the search program to let go of the file while it holds
    // the writer's lock; the callback keeps it there until released.
    CIndex& index = MakeIndex();
    // Must be set before the thread starts, or Open could run through the callback without
    // stopping.
    m_callback.HoldNextTry();
    bool opened = false;
    std::thread opener([&]() { opened = index.Open(); });
    // Waits up to ten seconds for the rebuild to reach the callback. From here until the release
    // the writer's lock is held, so the refusals below do not depend on timing.
    ASSERT_TRUE(m_callback.m_entered.tryAcquire(1, 10000));

    const auto doc = MakeDoc("new.txt", "new text");
    // Each kind of write is tried without waiting and must return false at once; blocking here
    // would hang the test, since the release comes later on this same thread.
    EXPECT_FALSE(index.AddFile(doc, false));
    EXPECT_FALSE(index.RemoveFile(doc->GetFileId(), false));
    EXPECT_FALSE(index.RenameFile(PathOf("new.txt"), PathOf("other.txt"), false));
    bool waited = false;
    // The same add with waiting gets through once the rebuild is over, whether or not this thread
    // reached the lock before the release.
    std::thread waiter([&]() { waited = index.AddFile(doc, true); });
    m_callback.m_release.release();
    opener.join();
    waiter.join();
    // Both flags are plain variables; they may be read only after the joins, which order the
    // threads' writes before these reads.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(waited);
    EXPECT_EQ(Match("new"), QStringList{"new.txt"});
    EXPECT_TRUE(Match("old").isEmpty());
    // Exactly one request and one finish: the first index was new and had nothing to be let go of,
    // so all calls come from the rebuild.
    EXPECT_EQ(m_callback.Calls(), (QStringList{"try " + m_volume, "finish " + m_volume}));
    // Free again: the same work without waiting is done.
    EXPECT_TRUE(index.RemoveFile(doc->GetFileId(), false));
}

TEST(IndexFacadeTest, DriveIsKeptAsGivenAlsoForTheRootVolume) {
    for (const char* drive : {"/", "/media/user/DISK/", "/media/a.b"}) {
        // No callback is needed, as the index is never opened. The three forms, the root alone,
        // with and without a trailing slash, must come back unchanged.
        const CIndex index(drive, sxtest::TestRoot(), nullptr);
        EXPECT_EQ(index.GetDrive(), drive);
    }
}

}  // namespace
