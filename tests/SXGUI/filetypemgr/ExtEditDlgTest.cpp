// The extension edit dialog: its summaries cut from 32 to 34 characters, the
// rule of the first row shown, "only listed folders" without a folder refused,
// the folders' main-mount forms added on OK, only rows whose rule differs
// rewritten (with their description) and the caller's flag raised for them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "FileTypeStore.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "filetypemgr/ExtEditDlg.h"
#include "filetypes/Theme.h"
#include "system/GuiSystemUtil.h"

namespace {

using sxtest::ModalDriver;
using sxtest::RuleText;

// Item data role on column 0 that holds a row's rule text. The dialog reads the rule from there
// and writes it back, so the value has to match the role it uses.
constexpr int kRuleRole = Qt::UserRole + 3;

// The rows live in m_list and the dialog works on pointers to them, so a test changes nothing but
// item data and m_changed, and can check both after the dialog has closed. The driver is a member
// so that it is in place before a test opens its first box.
class ExtEditDlgTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a store.
    void SetUp() override { ASSERT_TRUE(sxtest::SetUpFileTypeStore()); }

    // Passing &m_list as parent appends the row and gives the tree ownership. The "old" in column
    // 4 is a marker: OK replaces it with a description when it rewrites the row, so a row still
    // showing "old" was skipped.
    QTreeWidgetItem* AddRow(const QString& ext, const QString& rule) {
        auto* row = new QTreeWidgetItem(&m_list, {ext, "Type " + ext, "", "", "old"});
        row->setData(0, kRuleRole, rule);
        return row;
    }
    QList<QTreeWidgetItem*> Rows() const {
        QList<QTreeWidgetItem*> rows;
        for (int i = 0; i < m_list.topLevelItemCount(); ++i) {
            rows << m_list.topLevelItem(i);
        }
        return rows;
    }
    // The dialog on the rows, shown; its buttons' slots run queued (Click).
    std::unique_ptr<CExtEditDlg> Open() {
        auto dialog = std::make_unique<CExtEditDlg>(nullptr, Rows(), &m_changed);
        dialog->show();
        return dialog;
    }
    // The click only queues the slot, so events must be processed before its effect can be
    // checked. The second pass picks up what the first one posted.
    static void Click(CExtEditDlg& dialog, const char* name) {
        dialog.findChild<QPushButton*>(name)->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void Choose(CExtEditDlg& dialog, const char* choice) {
        dialog.findChild<QRadioButton*>(choice)->setChecked(true);
    }

    // Answers the boxes: the folder chooser with m_chosen, the others accepted.
    ModalDriver m_driver{[this](QWidget* box) {
        // m_chosen is read when the chooser appears, not when the driver is built, so a test sets
        // it any time before clicking "add".
        if (auto* files = qobject_cast<QFileDialog*>(box)) {
            files->setDirectory(m_chosen);
        }
        ModalDriver::Accept(box);
    }};
    QString m_chosen;
    QTreeWidget m_list;
    bool m_changed = false;
};

TEST_F(ExtEditDlgTest, SummariesAreCutAtTheLastCommaAndShortenedInTheMiddle) {
    const QString forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const QString fifty = forty + "EFGHIJKLMN";
    const struct {
        QString summary;
        QString shortened;
    } cases[] = {
        {".a, .b, ", ".a, .b"},
        {"no comma", "no comma"},
        {QString(32, 'x') + ", ", QString(32, 'x')},
        {forty + ", ", forty.left(16) + "..." + forty.mid(25)},
        {fifty + ", ", fifty.left(16) + "..." + fifty.mid(35)},
        {QString(33, 'y') + ", ", QString(15, 'y') + "..." + QString(16, 'y')},
    };
    for (const auto& c : cases) {
        const QString shortened = CExtEditDlg::ShortSummary(c.summary);
        EXPECT_EQ(shortened, c.shortened) << c.summary.toStdString();
        EXPECT_LE(shortened.size(), 34);
    }
}

TEST_F(ExtEditDlgTest, TheTitleCountsEveryRow) {
    for (int i = 0; i < 12; ++i) {
        AddRow(QString(".type%1").arg(i), RuleText(0, {}));
    }
    CExtEditDlg dialog(nullptr, Rows(), &m_changed);
    EXPECT_TRUE(dialog.windowTitle().startsWith("⟦1061⟧"));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("all")->isChecked());
}

TEST_F(ExtEditDlgTest, OnlyListedFoldersWithoutAFolderIsRefused) {
    AddRow(".txt", RuleText(0, {}));
    auto dialog = Open();
    Choose(*dialog, "include");
    Click(*dialog, "ok");
    ASSERT_EQ(m_driver.Records().size(), 1);
    EXPECT_EQ(m_driver.Records()[0].textIds, QStringList({"1012", "1072"}));
    // A refused OK keeps the dialog open and leaves both the flag and the stored rule alone.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(m_changed);
    EXPECT_EQ(m_list.topLevelItem(0)->data(0, kRuleRole).toString(), RuleText(0, {}));
}

TEST_F(ExtEditDlgTest, OkRewritesOnlyTheRowsWhoseRuleDiffers) {
    m_chosen = sxtest::MakeTempDir("edit/chosen");
    // The expected rule lists the chosen folder first and then its main-mount form, which OK adds
    // although only the folder itself appears in the list.
    const QString rule = RuleText(1, {m_chosen, GetMainMountPath(m_chosen)});
    AddRow(".txt", RuleText(2, {"/tmp"}));  // the first row's rule is shown
    AddRow(".pdf", rule);                   // already the new rule
    AddRow(".doc", "<not a rule");          // reads as all folders
    auto dialog = Open();
    auto* folders = dialog->findChild<QTreeWidget*>("folders");
    ASSERT_EQ(folders->topLevelItemCount(), 1);
    EXPECT_EQ(folders->topLevelItem(0)->text(0), "/tmp");
    // Removal acts on the selected folders, so /tmp is selected first and cannot end up in the new
    // rule.
    folders->topLevelItem(0)->setSelected(true);
    Click(*dialog, "remove");
    EXPECT_EQ(folders->topLevelItemCount(), 0);
    Choose(*dialog, "include");
    // The same folder chosen twice is listed once.
    Click(*dialog, "add");
    Click(*dialog, "add");
    ASSERT_EQ(m_driver.Records().size(), 2);
    EXPECT_EQ(m_driver.Records()[0].textIds, QStringList({"1071"}));
    ASSERT_EQ(folders->topLevelItemCount(), 1);
    EXPECT_EQ(folders->topLevelItem(0)->text(0), m_chosen);
    Click(*dialog, "ok");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(m_changed);
    const QList<QTreeWidgetItem*> rows = Rows();
    for (QTreeWidgetItem* row : rows) {
        EXPECT_EQ(row->data(0, kRuleRole).toString(), rule) << row->text(0).toStdString();
    }
    EXPECT_EQ(rows[0]->text(4), "⟦1073⟧");
    EXPECT_EQ(rows[1]->text(4), "old");  // left as it was
    EXPECT_EQ(rows[2]->text(4), "⟦1073⟧");
}

// Type 3 is read as all folders and its folder is dropped. The first row is still rewritten,
// because its stored text differs from the type 0 rule, whereas the second row already holds that
// text and keeps its marker.
TEST_F(ExtEditDlgTest, AnUnknownRuleTypeOpensAsAllFoldersAndOkRewritesIt) {
    AddRow(".txt", RuleText(3, {"/x"}));
    AddRow(".pdf", RuleText(0, {}));
    auto dialog = Open();
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("all")->isChecked());
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("folders")->topLevelItemCount(), 0);
    Click(*dialog, "ok");
    EXPECT_TRUE(m_changed);
    EXPECT_EQ(Rows()[0]->data(0, kRuleRole).toString(), RuleText(0, {}));
    EXPECT_EQ(Rows()[0]->text(4), "⟦1075⟧");
    EXPECT_EQ(Rows()[1]->text(4), "old");
}

TEST_F(ExtEditDlgTest, OkWithoutAnEditChangesNothing) {
    const QString folder = sxtest::MakeTempDir("edit/same");
    // The main-mount form is stored from the start, so what OK adds is already there and the rule
    // text comes out equal.
    AddRow(".txt", RuleText(2, {folder, GetMainMountPath(folder)}));
    // The temporary dialog lives until the end of the full statement, long enough for the queued
    // slot to run.
    Click(*Open(), "ok");
    EXPECT_FALSE(m_changed);
    EXPECT_EQ(Rows()[0]->text(4), "old");
}

TEST_F(ExtEditDlgTest, LooksRightInBothStyles) {
    AddRow(".txt", RuleText(1, {"/home/user/Documents", "/data/shared/reports"}));
    AddRow(".md", RuleText(0, {}));
    AddRow(".docx", RuleText(0, {}));
    for (const int style : {1, 2}) {
        // The theme is set before the dialog is built, so each style gets a dialog constructed
        // under it.
        CTheme::Instance()->SetTheme(style);
        CExtEditDlg dialog(nullptr, Rows(), &m_changed);
        EXPECT_FALSE(
            sxtest::SaveScreenshot(&dialog, "filetypes", style == 1 ? "edit-light" : "edit-dark")
                .isNull());
    }
}

}  // namespace
