// The result list over a real search manager and a real index: a zip inside a tar
// on disk nests under the tar's row with the index's names, sizes and times, and
// an id no index knows gets no row.
#include <gtest/gtest.h>

#include "FrontVolumes.h"
#include "window/FileTime.h"
#include "window/TreeWidget.h"

namespace {

class TreeWidgetMgrTest : public sxtest::FrontVolumesTest {};

TEST_F(TreeWidgetMgrTest, ArchiveMembersNestWithTheIndexsFacts) {
    const QString volume = AddVolumeWithMembers(
        "archives", {{"pack.tar", "tar listing", "", 0},
                     {"pack.tar/inner.zip", "zip listing", "pack.tar", 1},
                     {"pack.tar/inner.zip/deep.txt", "deep member text", "pack.tar/inner.zip", 2},
                     {"plain.txt", "plain words", "", 0}});
    StartManager();
    CTreeWidget list(nullptr);
    list.SetSearchMgr(m_mgr.get());
    const qint64 deep = IdOf(volume, "pack.tar/inner.zip/deep.txt");
    list.AddRows({{deep, 4.0, 0}, {IdOf(volume, "plain.txt"), 2.0, 0}, {987654321, 1.0, 0}});
    list.onGenItems();

    ASSERT_EQ(list.topLevelItemCount(), 2);
    QTreeWidgetItem* tar = list.topLevelItem(0);
    EXPECT_EQ(tar->text(CTreeWidget::ColName), "pack.tar");
    EXPECT_EQ(tar->text(CTreeWidget::ColFolder), volume);
    ASSERT_EQ(tar->childCount(), 1);
    QTreeWidgetItem* zip = tar->child(0);
    EXPECT_EQ(zip->text(CTreeWidget::ColName), "inner.zip");
    ASSERT_EQ(zip->childCount(), 1);
    QTreeWidgetItem* row = zip->child(0);
    EXPECT_EQ(row->text(CTreeWidget::ColName), "deep.txt");
    EXPECT_EQ(row->text(CTreeWidget::ColFolder), volume + "/pack.tar/inner.zip");
    EXPECT_EQ(row->text(CTreeWidget::ColTime), FormatFileTime(1700000002));
    EXPECT_EQ(row->data(CTreeWidget::ColSize, CTreeWidget::RoleSortKey).toLongLong(),
              QByteArray("deep member text").size());
    EXPECT_EQ(row->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong(), deep);
    EXPECT_EQ(tar->data(CTreeWidget::ColScore, CTreeWidget::RoleSortKey).toDouble(), 4.0);
    EXPECT_EQ(list.topLevelItem(1)->text(CTreeWidget::ColName), "plain.txt");

    QList<CSearchHit> pending;
    QList<CSearchHit> taken;
    list.CopyHits(pending, taken);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(taken.size(), 3);  // the unknown id was taken, and got no row
}

}  // namespace
