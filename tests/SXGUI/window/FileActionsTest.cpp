// The file actions on the result list's rows, on real files in temporary folders:
// copy and move never overwrite (same names in the target or among the chosen
// files are named first), "Yes" on the non-empty-folder question goes on, rows
// leave only for files that are gone, the trash confirmations, Delete all with
// hits not yet shown (a hit whose file stays is kept), archive members and remote
// rows left alone, and the file manager opened once per folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>

#include "ModalDriver.h"
#include "RecordingHost.h"
#include "TableLookup.h"
#include "TestEnvironment.h"
#include "UrlCapture.h"
#include "WindowTestSetup.h"
#include "window/FileActions.h"
#include "window/TreeWidget.h"

namespace {

using sxtest::BoxShows;
using sxtest::ReadFile;
using sxtest::WaitUntil;

// Each test puts real files on disk, shows them as rows of a real list, calls one CFileActions
// method and compares the disk, the rows, the boxes asked and the paths sent for re-indexing. The
// usual order is AddFile, ShowRows, Select, AnswerBoxes, then the action: an id must be in the
// lookup before its row is generated, and the answers must be set first because the boxes run
// inside the action's call. The folder chooser and the index sync are replaced by callbacks that
// record into the fixture.
constexpr uint kRemoteLibrary = 7;

class FileActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        m_root = sxtest::MakeTempDir(QStringLiteral("fileactions"));
        m_target = m_root + "/target";
        ASSERT_TRUE(QDir().mkpath(m_target));
        m_list = std::make_unique<CTreeWidget>(nullptr, &m_host);
        auto lookup = std::make_unique<sxtest::TableLookup>();
        // The raw pointer is taken before the move because the list receives the lookup, while
        // AddFile and the callbacks below still need to reach it.
        m_lookup = lookup.get();
        m_lookup->SetRemote(kRemoteLibrary);
        m_list->SetLookup(std::move(lookup));
        // The chooser and sync hooks are static, so they apply to the whole process and not just
        // to m_actions.
        CFileActions::SetFolderChooser([this](QWidget*, const QString& caption) {
            m_captions << caption;
            return m_chosen;
        });
        // Reports success and keeps one entry per call, so a test can check both how often a sync
        // ran and with which paths.
        CFileActions::SetIndexSync([this](const QStringList& paths) {
            m_synced << paths;
            return true;
        });
        m_chosen = m_target;
        m_actions = std::make_unique<CFileActions>(CFileActions::Host{
            nullptr, m_list.get(),
            [this](qint64 id, QString& path) { return m_lookup->GetFilePath(id, path, true, 0); },
            [this](uint library) { return m_lookup->IsRemoteLibrary(library); },
            [this] { ++m_currentChanges; }});
    }
    void TearDown() override {
        // Both hooks captured this fixture, so leaving them set would let a later caller reach a
        // destroyed object.
        CFileActions::SetFolderChooser(nullptr);
        CFileActions::SetIndexSync(nullptr);
    }

    // A file under the test's folder with its name as content, as hit id.
    QString AddFile(qint64 id, const QString& relative) {
        const QString path = m_root + "/" + relative;
        EXPECT_TRUE(sxtest::WriteFile(path, relative.toUtf8()));
        // The content is the relative name itself, so "a/-rf" gives 5 for an ASCII name, and
        // reading a file later tells which source it came from.
        m_lookup->Add(id, {path, 0, relative.size()});
        return path;
    }

    // Rows for the hits; more hits may stay pending.
    void ShowRows(const QList<qint64>& ids) {
        QList<CSearchHit> hits;
        for (const qint64 id : ids) {
            hits << CSearchHit{id, 1.0, 0};
        }
        m_list->AddRows(hits);
        // Generation goes on through the event loop, so the wait below has to pump events until
        // the list reports that it is done.
        m_list->onGenItems();
        ASSERT_TRUE(WaitUntil([this] {
            QApplication::processEvents();
            return !m_list->IsGenerating();
        }));
    }

    // Searches top-level rows only and returns null when none matches, which the tests use to
    // prove that a row has left. The row's path is cleaned before comparing, so the argument must
    // already be in clean form.
    QTreeWidgetItem* RowOf(const QString& path) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            if (QDir::cleanPath(CTreeWidget::RowPath(m_list->topLevelItem(i))) == path) {
                return m_list->topLevelItem(i);
            }
        }
        return nullptr;
    }

    void Select(const QStringList& paths) {
        // Starts from an empty selection so that exactly the given paths end up selected, even
        // after an earlier action in the same test.
        m_list->clearSelection();
        for (const QString& path : paths) {
            ASSERT_NE(RowOf(path), nullptr) << path.toStdString();
            RowOf(path)->setSelected(true);
        }
    }

    // Answers message boxes by text id (others: their default button) and lets
    // progress dialogs run; records the ids asked.
    void AnswerBoxes(const QMap<int, QMessageBox::StandardButton>& answers) {
        // The answers are captured by value because the driver calls this later, after the
        // caller's map is gone.
        m_driver.SetAnswer([answers](QWidget* box) {
            if (qobject_cast<QProgressDialog*>(box)) {
                return;
            }
            for (auto it = answers.begin(); it != answers.end(); ++it) {
                if (BoxShows(box, it.key())) {
                    // ClickButton returns a handler, which is applied to this box at once. The
                    // first matching id in ascending order wins.
                    sxtest::ModalDriver::ClickButton(it.value())(box);
                    return;
                }
            }
            sxtest::ModalDriver::Accept(box);
        });
    }

    QStringList AskedIds() const {
        QStringList ids;
        for (const sxtest::ModalRecord& record : m_driver.Records()) {
            if (record.className == QLatin1String("QMessageBox")) {
                // The ids start with the title's, so index 1 is the first id of the message text:
                // title 1001 with text 1002 and 1003 gives "1002". A box with fewer ids adds an
                // empty string. Records add up over the whole test, so a second action appends to
                // the first one's.
                ids << record.textIds.value(1);
            }
        }
        return ids;
    }

    QString m_root;
    QString m_target;
    QString m_chosen;
    QStringList m_captions;
    QList<QStringList> m_synced;
    int m_currentChanges = 0;
    sxtest::RecordingHost m_host;
    sxtest::TableLookup* m_lookup = nullptr;
    // Members are destroyed in reverse order: the actions go before the list they point to, and
    // the list before the host it was given.
    std::unique_ptr<CTreeWidget> m_list;
    std::unique_ptr<CFileActions> m_actions;
    sxtest::ModalDriver m_driver;
};

TEST_F(FileActionsTest, MoveNeverOverwritesAndTakesOnlyTheRowsOfGoneFiles) {
    const QString rfA = AddFile(1, "a/-rf");
    const QString rfB = AddFile(2, "b/-rf");
    const QString dashes = AddFile(3, "a/--");
    const QString plain = AddFile(4, "a/plain.txt");
    // This one file causes both questions: it makes the target non-empty (1422) and it clashes
    // with the chosen a/plain.txt (1426).
    ASSERT_TRUE(sxtest::WriteFile(m_target + "/plain.txt", "kept"));
    ShowRows({1, 2, 3, 4});
    Select({rfA, rfB, dashes, plain});
    // Yes to the non-empty folder goes on; Yes to the names goes on without them.
    AnswerBoxes({{1422, QMessageBox::Yes}, {1426, QMessageBox::Yes}});
    m_actions->MoveToFolder();

    EXPECT_EQ(AskedIds(), QStringList({"1422", "1426"}));
    EXPECT_EQ(m_captions, QStringList({"⟦1052⟧"}));
    // Both sources are called "-rf"; the content shows that the first one selected was moved and
    // the second stayed behind.
    EXPECT_EQ(ReadFile(m_target + "/-rf"), "a/-rf");
    EXPECT_EQ(ReadFile(m_target + "/--"), "a/--");
    EXPECT_EQ(ReadFile(m_target + "/plain.txt"), "kept");
    EXPECT_EQ(ReadFile(rfB), "b/-rf");
    EXPECT_EQ(ReadFile(plain), "a/plain.txt");
    EXPECT_FALSE(QFileInfo::exists(rfA));
    EXPECT_EQ(RowOf(rfA), nullptr);
    EXPECT_EQ(RowOf(dashes), nullptr);
    EXPECT_NE(RowOf(rfB), nullptr);
    EXPECT_NE(RowOf(plain), nullptr);
    ASSERT_EQ(m_synced.size(), 1);
    // One sync covers the whole move, with the vanished sources first and then their new places.
    // The two skipped files appear in neither half.
    EXPECT_EQ(m_synced[0], QStringList({rfA, dashes, m_target + "/-rf", m_target + "/--"}));
}

TEST_F(FileActionsTest, NoToAQuestionTouchesNothing) {
    const QString one = AddFile(1, "a/one.txt");
    const QString same = AddFile(2, "b/one.txt");
    ShowRows({1, 2});
    // Makes the target non-empty without clashing; the name clash comes from the two chosen files
    // both being one.txt.
    ASSERT_TRUE(sxtest::WriteFile(m_target + "/other", "x"));
    // The first pass stops at the folder question, the second says Yes there and stops at the
    // names. Both can use the same files because a declined move changes nothing.
    for (const int declined : {1422, 1426}) {
        SCOPED_TRACE(declined);
        Select({one, same});
        AnswerBoxes({{1422, declined == 1422 ? QMessageBox::No : QMessageBox::Yes},
                     {1426, QMessageBox::No}});
        m_actions->MoveToFolder();
        EXPECT_TRUE(QFileInfo::exists(one));
        EXPECT_TRUE(QFileInfo::exists(same));
        EXPECT_FALSE(QFileInfo::exists(m_target + "/one.txt"));
        EXPECT_EQ(m_list->topLevelItemCount(), 2);
        EXPECT_TRUE(m_synced.isEmpty());
    }
}

TEST_F(FileActionsTest, CopyLeavesEveryRowAndHiddenFilesAskNothing) {
    const QString one = AddFile(1, "a/one.txt");
    const QString two = AddFile(2, "a/two.txt");
    // A dot file is the target's only content, and it must not count as making the folder
    // non-empty.
    ASSERT_TRUE(sxtest::WriteFile(m_target + "/.hidden", "h"));
    ShowRows({1, 2});
    Select({one, two});
    AnswerBoxes({});
    m_actions->CopyToFolder();
    EXPECT_EQ(AskedIds(), QStringList());
    EXPECT_EQ(m_captions, QStringList({"⟦1051⟧"}));
    EXPECT_EQ(ReadFile(m_target + "/one.txt"), "a/one.txt");
    EXPECT_EQ(ReadFile(m_target + "/two.txt"), "a/two.txt");
    EXPECT_TRUE(QFileInfo::exists(one));
    EXPECT_EQ(m_list->topLevelItemCount(), 2);
    ASSERT_EQ(m_synced.size(), 1);

    // Gone from disk meanwhile: nothing is done, no row leaves, no re-index.
    ASSERT_TRUE(QFile::remove(one));
    ASSERT_TRUE(QFile::remove(two));
    Select({one, two});
    m_actions->MoveToFolder();
    EXPECT_EQ(m_list->topLevelItemCount(), 2);
    // Still the single sync from the copy above.
    EXPECT_EQ(m_synced.size(), 1);
}

TEST_F(FileActionsTest, DeleteAsksByNameOrBehindTheRedCheckBox) {
    const QString one = AddFile(1, "a/-one");
    const QString two = AddFile(2, "b/two");
    const QString three = AddFile(3, "b/three");
    ShowRows({1, 2, 3});
    Select({one});
    AnswerBoxes({{1377, QMessageBox::Yes}});
    m_actions->Delete();
    EXPECT_EQ(m_driver.Records().last().text, "⟦1377⟧");  // "%1" is the name in real texts
    EXPECT_FALSE(QFileInfo::exists(one));
    EXPECT_EQ(RowOf(one), nullptr);
    // The outer list is the calls, the inner one the paths: one call with one path.
    EXPECT_EQ(m_synced, QList<QStringList>({{one}}));
    EXPECT_EQ(m_currentChanges, 1);

    // Several rows: Yes stays disabled until the box is ticked.
    Select({two, three});
    bool yesWasOff = false;
    m_driver.SetAnswer([&yesWasOff](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        if (message == nullptr) {
            return;
        }
        QAbstractButton* yes = message->button(QMessageBox::Yes);
        // Must be read before the box is ticked, since ticking enables the button. The order also
        // matters for the click, which does nothing on a disabled button.
        yesWasOff = !yes->isEnabled();
        message->checkBox()->setChecked(true);
        yes->click();
    });
    m_actions->Delete();
    EXPECT_TRUE(yesWasOff);
    EXPECT_FALSE(QFileInfo::exists(two));
    EXPECT_FALSE(QFileInfo::exists(three));
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
}

TEST_F(FileActionsTest, DeleteAllTrashesHitsNotShownYetAndDecliningRestoresTheSelection) {
    QList<qint64> shown;
    QStringList paths;
    for (int id = 1; id <= 5; ++id) {
        paths << AddFile(id, QStringLiteral("a/file%1").arg(id));
        shown << id;
    }
    const QString hidden = AddFile(6, "b/hidden");
    ShowRows(shown);
    // Pending, no row yet: one with a file, one the index no longer knows.
    m_list->AddRows({CSearchHit{6, 1.0, 0}, CSearchHit{99, 1.0, 0}});
    m_list->setCurrentItem(RowOf(paths[2]));
    m_list->clearSelection();
    // Selects one row of five, so a selection left over from Delete all would be noticed after the
    // No.
    RowOf(paths[2])->setSelected(true);

    AnswerBoxes({{1376, QMessageBox::No}});
    m_actions->DeleteAll();
    EXPECT_EQ(m_list->topLevelItemCount(), 5);
    EXPECT_EQ(m_list->selectedItems(), QList<QTreeWidgetItem*>({RowOf(paths[2])}));
    for (const QString& path : paths + QStringList{hidden}) {
        EXPECT_TRUE(QFileInfo::exists(path));
    }

    m_driver.SetAnswer([](QWidget* box) {
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            message->checkBox()->setChecked(true);
            message->button(QMessageBox::Yes)->click();
        }
    });
    m_actions->DeleteAll();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    for (const QString& path : paths + QStringList{hidden}) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    // One entry in total also proves that the declined attempt synced nothing.
    ASSERT_EQ(m_synced.size(), 1);
    // Shown rows come first in list order, then the file of the pending hit.
    EXPECT_EQ(m_synced[0], paths + QStringList{hidden});
    // The hit whose file was not found stays for the list.
    QList<CSearchHit> pending;
    QList<CSearchHit> taken;
    m_list->CopyHits(pending, taken);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].fileId, 99);
}

TEST_F(FileActionsTest, ArchiveMembersAndRemoteRowsAreLeftAlone) {
    const QString archive = AddFile(1, "a/pack.zip");
    m_lookup->Add(2, {"inner.txt", 0, 1, 1, archive});
    ShowRows({1, 2});
    QTreeWidgetItem* member =
        m_list->findItems("inner.txt", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(member, nullptr);
    m_list->clearSelection();
    member->setSelected(true);
    AnswerBoxes({});
    m_actions->Delete();
    m_actions->MoveToFolder();
    // Covers dialogs of every class the driver records, not just message boxes as AskedIds does.
    EXPECT_TRUE(m_driver.Records().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(archive));

    // A remote library's row shares a local path: still nothing happens.
    const QString local = AddFile(3, "a/shared.txt");
    // Drops the archive rows so that Delete all meets nothing but the remote row.
    m_list->ClearResults();
    m_list->clearSelection();
    // Builds the row directly under the library that SetUp marked as remote. Id 3 resolves to a
    // file that exists here, so a wrong delete would show on disk.
    QTreeWidgetItem* row = m_list->GenItem(kRemoteLibrary, 3, 1.0);
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    m_actions->Delete();
    m_actions->DeleteAll();
    EXPECT_TRUE(m_driver.Records().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(local));
}

TEST_F(FileActionsTest, FileManagerOpensOncePerFolderAndManyRowsAsk) {
    QStringList paths;
    for (int id = 1; id <= 11; ++id) {
        // Ids 1 to 3 go to folder a and 4 to 11 to folder b, so the first four paths span both
        // folders.
        paths << AddFile(id, QStringLiteral("%1/file%2").arg(id <= 3 ? "a" : "b").arg(id));
    }
    ShowRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    sxtest::UrlCapture urls;
    Select(paths);  // 11 rows: asked, and the default cancels
    AnswerBoxes({});
    m_actions->Explorer();
    EXPECT_EQ(AskedIds(), QStringList({"1050"}));
    Select(paths.mid(0, 4));  // three of folder a, one of b
    m_actions->Explorer();
    // Four rows ask nothing; the one record is from the eleven-row call.
    EXPECT_EQ(AskedIds().size(), 1);
    // Four files in two folders must give two opened URLs, not four. The cancelled call added
    // none, or the count would already differ.
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return urls.Urls().size() == 2;
    }));
}

}  // namespace
