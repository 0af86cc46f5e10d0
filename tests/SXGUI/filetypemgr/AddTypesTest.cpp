// The ways of adding types to the file-type manager: a sample file (its size
// bounds 80 bytes and 1 GiB inclusive, no suffix, a listed type, no text), the
// extensions handed in by the window (AddExts), the chooser, and the folder scan
// with its progress dialog, which ends with the edit dialog or, when it found
// nothing, says so. Rows added show "..." and the default rule until OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "FileTypeStore.h"
#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "filetypemgr/ExtEditDlg.h"
#include "filetypemgr/ExtMgrDlg.h"
#include "filetypemgr/ExtSelectDlg.h"
#include "settings/SettingAccess.h"

namespace {

using sxtest::ModalDriver;
using sxtest::RuleText;

constexpr qint64 kGiB = 1073741824;

// A file of size bytes that takes no room (zeros), or text when given.
bool MakeFile(const QString& path, qint64 size, const QByteArray& text = QByteArray()) {
    if (!sxtest::WriteFile(path, text)) {
        return false;
    }
    QFile file(path);
    return text.isEmpty() ? file.resize(size) : true;
}

// The classes of the boxes answered; the scan's progress dialog may come and go
// between two looks of the driver.
QStringList Answered(const ModalDriver& driver) {
    QStringList classes;
    for (const auto& record : driver.Records()) {
        if (record.className != "QProgressDialog") {
            classes << record.className;
        }
    }
    return classes;
}

class AddTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::SetUpFileTypeStore());
        sxtest::StoreFileTypes({{".png"}, {".doc"}}, {{".abc", true}, {".def", true}});
        m_dialog = std::make_unique<CExtMgrDlg>(nullptr, &m_changed);
        m_dialog->show();
    }
    QTreeWidget* Types() const { return m_dialog->findChild<QTreeWidget*>("types"); }
    QStringList Listed() const {
        QStringList exts;
        for (int i = 0; i < Types()->topLevelItemCount(); ++i) {
            exts << Types()->topLevelItem(i)->text(0);
        }
        return exts;
    }
    void Trigger(const char* action) {
        m_dialog->findChild<QAction*>(action)->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Boxes: the file or folder chooser picks m_pick, the edit dialog is cancelled,
    // the rest are accepted.
    ModalDriver::Answer Answer() {
        return [this](QWidget* box) {
            if (auto* files = qobject_cast<QFileDialog*>(box)) {
                if (files->fileMode() == QFileDialog::Directory) {
                    files->setDirectory(m_pick);
                } else {
                    // Typed as a whole path: what the dialog's folder model has
                    // gathered so far does not matter.
                    files->findChild<QLineEdit*>("fileNameEdit")->setText(m_pick);
                }
                ModalDriver::Accept(files);
            } else if (qobject_cast<QProgressDialog*>(box) == nullptr) {
                auto* edit = qobject_cast<CExtEditDlg*>(box);
                edit ? edit->findChild<QPushButton*>("cancel")->click() : ModalDriver::Accept(box);
            }
        };
    }

    int m_changed = -1;
    QString m_pick;
    std::unique_ptr<CExtMgrDlg> m_dialog;
};

TEST_F(AddTypesTest, ASampleFileAddsItsTypeOnlyWithinItsBounds) {
    const QString dir = sxtest::MakeTempDir("samples");
    const struct {
        const char* name;
        qint64 size;
        QByteArray text;
        QStringList textIds;  // of the box after the file chooser
        const char* added;    // null: nothing added
    } cases[] = {
        {"small.aaa", 79, {}, {"1012", "1097"}, nullptr},
        {"least.txx", 80, QByteArray(80, 'w'), {"1061"}, ".txx"},
        {"most.txt", kGiB, {}, {"1061"}, ".txt"},
        {"over.bbb", kGiB + 1, {}, {"1012", "1096"}, nullptr},
        {"nosuffix", 100, QByteArray(100, 'w'), {"1012", "1093"}, nullptr},
        {"listed.DOC", 100, QByteArray(100, 'w'), {"1012", "1095"}, nullptr},
        {"binary.qqq", 100, sxtest::Binary(100), {"1012", "1098"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pick = dir + "/" + c.name;
        ASSERT_TRUE(MakeFile(m_pick, c.size, c.text));
        const QStringList before = Listed();
        ModalDriver driver(Answer());
        Trigger("act1082");
        ASSERT_EQ(driver.Records().size(), 2);
        EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1092"}));
        EXPECT_EQ(driver.Records()[1].textIds.mid(0, 2), c.textIds);
        if (c.added == nullptr) {
            EXPECT_EQ(Listed(), before);
            continue;
        }
        EXPECT_EQ(Listed().size(), before.size() + 1);
        EXPECT_TRUE(Listed().contains(c.added));
        QHash<QString, bool> discovered;
        GetDiscoveredExtensions(discovered);
        EXPECT_TRUE(discovered.value(c.added));
        EXPECT_EQ(Types()->selectedItems().size(), 1);
    }
}

TEST_F(AddTypesTest, AddExtsSkipsListedTypesInAnyCase) {
    ModalDriver driver(Answer());
    m_dialog->AddExts({".PNG"});
    EXPECT_TRUE(driver.Records().isEmpty());
    m_dialog->AddExts({".png", ".jpg"});
    ASSERT_EQ(driver.Records().size(), 1);  // the edit dialog for the new row
    EXPECT_EQ(Listed(), QStringList({".doc", ".jpg", ".png"}));
    QTreeWidgetItem* row = Types()->findItems(".jpg", Qt::MatchExactly, 0).first();
    EXPECT_EQ(row->text(3), "...");
    EXPECT_EQ(row->text(4), "⟦1074⟧");
}

TEST_F(AddTypesTest, ChosenTypesAreAddedAndEditedTogether) {
    Types()->topLevelItem(0)->setSelected(true);
    ModalDriver driver([this](QWidget* box) {
        if (auto* chooser = qobject_cast<CExtSelectDlg*>(box)) {
            chooser->findChild<QListWidget*>("available")->selectAll();
            chooser->findChild<QToolButton*>("right")->click();
            chooser->accept();
            return;
        }
        Answer()(box);
    });
    Trigger("act1320");
    ASSERT_EQ(driver.Records().size(), 2);
    EXPECT_EQ(driver.Records()[1].className, "CExtEditDlg");
    EXPECT_EQ(Listed(), QStringList({".abc", ".def", ".doc", ".png"}));
    EXPECT_EQ(Types()->selectedItems().size(), 3);
}

TEST_F(AddTypesTest, AFolderScanAddsItsTypesAndEndsInTheEditDialog) {
    m_pick = sxtest::MakeTempDir("scanned");
    ASSERT_TRUE(sxtest::WriteFile(m_pick + "/notes.abc", "text of the sample notes\n"));
    ASSERT_TRUE(sxtest::WriteFile(m_pick + "/more/x.doc", "a listed type\n"));
    ModalDriver driver(Answer());
    Trigger("act1083");
    EXPECT_EQ(Answered(driver), QStringList({"QFileDialog", "CExtEditDlg"}));
    EXPECT_EQ(Listed(), QStringList({".abc", ".doc", ".png"}));
    m_dialog->findChild<QPushButton*>("ok")->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(sxtest::ReadFileRow(".abc").rule, RuleText(1, {m_pick}));
    EXPECT_EQ(sxtest::ReadFileRow(".doc").state, 3);
    EXPECT_EQ(m_changed, 1);
}

// A listed type whose rule excludes an ancestor of the folder cannot let the
// folder in within one rule: its row is what the edit dialog shows.
TEST_F(AddTypesTest, AnExcludedAncestorLeavesItsRowForTheEditDialog) {
    m_pick = sxtest::MakeTempDir("below/scanned");
    sxtest::StoreFileTypes({{".png"}, {".doc", 4, 2, RuleText(2, {QFileInfo(m_pick).path()})}});
    m_dialog = std::make_unique<CExtMgrDlg>(nullptr, &m_changed);
    m_dialog->show();
    ASSERT_TRUE(sxtest::WriteFile(m_pick + "/x.doc", "a listed type\n"));
    QString edited;
    ModalDriver driver([&](QWidget* box) {
        if (auto* edit = qobject_cast<CExtEditDlg*>(box)) {
            edited = edit->windowTitle();
        }
        Answer()(box);
    });
    Trigger("act1083");
    EXPECT_EQ(Answered(driver), QStringList({"QFileDialog", "CExtEditDlg"}));
    ASSERT_EQ(Types()->selectedItems().size(), 1);
    EXPECT_EQ(Types()->selectedItems().first()->text(0), ".doc");
    EXPECT_EQ(edited, "⟦1061⟧");
}

TEST_F(AddTypesTest, AFolderScanThatFindsNothingSaysSo) {
    m_pick = sxtest::MakeTempDir("nothing");
    ModalDriver driver(Answer());
    Trigger("act1083");
    EXPECT_EQ(Answered(driver), QStringList({"QFileDialog", "QMessageBox"}));
    EXPECT_EQ(driver.Records().last().textIds, QStringList({"1100", "1500"}));
}

}  // namespace
