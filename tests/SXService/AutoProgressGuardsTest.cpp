// The queue observers that feed the progress tally: what pushing an item and
// finishing it count for each kind of queue, that items without a document count
// nothing, and that dropped work is never counted as done.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "DocFile.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AutoProgressGuards.h"
#include "indexer/IndexProgress.h"
#include "indexer/IndexerWorkItems.h"

namespace {

boost::shared_ptr<CDocFile> SizedDoc(const QString& path, qint64 size) {
    CDocFile::Fields fields;
    fields.path = path;
    fields.size = size;
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}

_tag_SX_DOCFILE_DATA DocItem(const QString& path, qint64 size) {
    _tag_SX_DOCFILE_DATA item;
    item.document = SizedDoc(path, size);
    return item;
}

QVariantMap ParseKind(int kind) {
    const QVariantMap parse = CIndexProgress::Instance()->GetProgressDetail().value("3").toMap();
    return parse.value(QString::number(kind)).toMap();
}

}  // namespace

TEST(AutoProgressGuardsTest, DocumentGuardCountsFilesAndBytesOfDoneWorkOnly) {
    CAutoProgressParseDoc<_tag_SX_DOCFILE_DATA> guard(Doc);
    const auto a = DocItem("/data/a.txt", 100);
    const auto b = DocItem("/data/b.txt", 300);
    const auto c = DocItem("/data/c.txt", 50);
    guard.OnPushed(a);
    guard.OnPushed(b);
    guard.OnPushed(c);
    guard.OnPushed(_tag_SX_DOCFILE_DATA());  // no document: nothing
    guard.OnDone(a);
    guard.OnDropped(c);  // dropped work is not done work

    const QVariantMap doc = ParseKind(Doc);
    EXPECT_EQ(doc.value("nCountFile").toInt(), 3);
    EXPECT_EQ(doc.value("nFinishFile").toInt(), 1);
    EXPECT_EQ(doc.value("nCountSize").toLongLong(), 450);
    EXPECT_EQ(doc.value("nFinishSize").toLongLong(), 100);
    EXPECT_EQ(CIndexProgress::Instance()->GetDataSizeRemain(), 350);
}

TEST(AutoProgressGuardsTest, ArchiveGuardCountsByKind) {
    CAutoProgressParseArc<_tag_SX_PACFILE_DATA> guard(Archive);
    _tag_SX_PACFILE_DATA file;  // kind 0: the archive's own size
    file.size = 1000;
    _tag_SX_PACFILE_DATA embedded;  // kind 1: its document's size
    embedded.kind = 1;
    embedded.document = SizedDoc("/data/d.docx", 200);
    _tag_SX_PACFILE_DATA other;  // any other kind counts nothing
    other.kind = 7;
    other.size = 5000;
    for (const auto* item : {&file, &embedded, &other}) {
        guard.OnPushed(*item);
    }
    guard.OnDone(embedded);

    const QVariantMap archive = ParseKind(Archive);
    EXPECT_EQ(archive.value("nCountFile").toInt(), 2);
    EXPECT_EQ(archive.value("nCountSize").toLongLong(), 1200);
    EXPECT_EQ(archive.value("nFinishSize").toLongLong(), 200);
}

TEST(AutoProgressGuardsTest, AQueueTellsItsObserverOfPushesAndDoneItems) {
    CAsyncDeque<_tag_SX_DOCFILE_DATA> queue;
    queue.SetObserver(new CAutoProgressIndex<_tag_SX_DOCFILE_DATA>(TextIndex));
    queue.SetCallback([](_tag_SX_DOCFILE_DATA&, void*) { return true; }, nullptr);
    queue.PushBack(DocItem("/data/a.txt", 40), false);
    queue.PushBack(DocItem("/data/b.txt", 60), false);
    const QVariantMap pending = CIndexProgress::Instance()->GetProgressDetail().value("4").toMap();
    EXPECT_EQ(pending.value("nCount").toLongLong(), 100);  // bytes of the documents
    EXPECT_EQ(pending.value("nFinish").toLongLong(), 0);
    queue.SetEndWhenEmpty(true);
    queue.Start(QThread::NormalPriority);
    ASSERT_TRUE(queue.Join(10000));
    // Everything announced is done, so the stage no longer shows in the detail.
    EXPECT_FALSE(CIndexProgress::Instance()->GetProgressDetail().contains("4"));
    EXPECT_TRUE(queue.IsDrained());
}
