// The extension chooser: it offers the discovered readable types not configured
// (a removed type again), filters in any letter case, moves rows both ways with
// both lists in descending order, returns the chosen ones only when accepted,
// Ctrl+F reaches the filter field, and its arrows stand out in both styles.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "FileTypeStore.h"
#include "PixelProbe.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "filetypemgr/ExtSelectDlg.h"
#include "filetypes/Theme.h"

namespace {

// The dialog is filled from a prepared store and then worked through its two lists, "available"
// and "selected". Each row carries its extension in Qt::UserRole apart from the text it shows, so
// the tests identify and select rows by the former and check the order by the latter. Rows move
// with the arrow buttons, and the choice is read with GetSelected() after the dialog is accepted.
class ExtSelectDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::SetUpFileTypeStore());
        // .txt is configured and .pdf was removed (state 5), so only the second is offered again.
        // .unread is not readable and stays out, which leaves .pdf, .abc, .PDFX and .zzz.
        sxtest::StoreFileTypes({{".txt"}, {".pdf", 5}}, {{".txt", true},
                                                         {".pdf", true},
                                                         {".abc", true},
                                                         {".PDFX", true},
                                                         {".unread", false},
                                                         {".zzz", true}});
        // As a member, the dialog was constructed before SetUp() ran, so it can be filled only now
        // that the store has its rows.
        m_dialog.FillAvailable();
        m_dialog.AppendAvailable();
    }

    QListWidget* List(const char* name) { return m_dialog.findChild<QListWidget*>(name); }
    // With visibleOnly, rows the filter has hidden are left out; otherwise they count like the
    // rest.
    QStringList Exts(const char* name, bool visibleOnly = false) {
        QStringList exts;
        for (int i = 0; i < List(name)->count(); ++i) {
            QListWidgetItem* item = List(name)->item(i);
            if (!visibleOnly || !item->isHidden()) {
                exts << item->data(Qt::UserRole).toString();
            }
        }
        return exts;
    }
    void SelectIn(const char* name, const QStringList& exts) {
        List(name)->clearSelection();
        for (int i = 0; i < List(name)->count(); ++i) {
            QListWidgetItem* item = List(name)->item(i);
            // Sets every row one way or the other, so the selection is exactly the listed
            // extensions that are present.
            item->setSelected(exts.contains(item->data(Qt::UserRole).toString()));
        }
    }
    static QStringList Descending(QStringList texts) {
        // QString's own comparison goes by character code, not by the rules of a locale.
        std::sort(texts.begin(), texts.end(), std::greater<QString>());
        return texts;
    }
    QStringList Texts(const char* name) {
        QStringList texts;
        for (int i = 0; i < List(name)->count(); ++i) {
            texts << List(name)->item(i)->text();
        }
        return texts;
    }

    CExtSelectDlg m_dialog{nullptr};
};

TEST_F(ExtSelectDlgTest, OffersTheReadableTypesNotConfiguredInDescendingOrder) {
    QStringList offered = Exts("available");
    // Compared as sets, because the order follows the shown texts and not the extensions.
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()),
              QSet<QString>({".pdf", ".abc", ".PDFX", ".zzz"}));
    EXPECT_EQ(Texts("available"), Descending(Texts("available")));
    EXPECT_TRUE(List("available")->item(0)->text().endsWith(")"));
}

TEST_F(ExtSelectDlgTest, TheFilterIgnoresLetterCase) {
    auto* filter = m_dialog.findChild<QLineEdit*>("filter");
    filter->setText("pDf");
    QStringList shown = Exts("available", true);
    // The typed "pDf" matches neither row's spelling, and .PDFX shows that a part of the extension
    // is enough.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>({".pdf", ".PDFX"}));
    filter->clear();
    EXPECT_EQ(Exts("available", true).size(), 4);
}

TEST_F(ExtSelectDlgTest, MovedRowsKeepDescendingOrderAndComeBackOnlyWhenAccepted) {
    SelectIn("available", {".abc", ".zzz"});
    m_dialog.findChild<QToolButton*>("right")->click();
    EXPECT_EQ(Exts("available").size(), 2);
    EXPECT_EQ(Texts("selected"), Descending(Texts("selected")));
    EXPECT_EQ(Exts("selected").size(), 2);
    // A double-click on the right moves the rows selected there back.
    SelectIn("selected", {".zzz"});
    // Emitting the signal stands for the double-click; the selection made above decides what
    // moves.
    emit List("selected")->itemDoubleClicked(List("selected")->item(0));
    EXPECT_EQ(Exts("selected"), QStringList({".abc"}));
    EXPECT_EQ(Texts("available"), Descending(Texts("available")));
    SelectIn("available", {".pdf"});
    m_dialog.findChild<QToolButton*>("right")->click();
    // Two rows are on the right by now, but until OK is clicked they do not count as chosen.
    EXPECT_TRUE(m_dialog.GetSelected().isEmpty());
    m_dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(m_dialog.GetSelected(), Exts("selected"));
    EXPECT_EQ(m_dialog.GetSelected().size(), 2);
}

TEST_F(ExtSelectDlgTest, CancelChoosesNothing) {
    SelectIn("available", {".abc"});
    m_dialog.findChild<QToolButton*>("right")->click();
    m_dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(m_dialog.GetSelected().isEmpty());
}

TEST_F(ExtSelectDlgTest, CtrlFFocusesTheFilter) {
    m_dialog.show();
    m_dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    // Focus starts elsewhere, so the filter can have gained it only from the shortcut.
    List("available")->setFocus();
    QTest::keyClick(&m_dialog, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(sxtest::WaitUntil(
        [this] { return m_dialog.findChild<QLineEdit*>("filter")->hasFocus(); }, 10000));
}

TEST_F(ExtSelectDlgTest, LooksRightInBothStyles) {
    SelectIn("available", {".abc"});
    m_dialog.findChild<QToolButton*>("right")->click();
    // One dialog serves both styles, unlike the manager's test, so changing the theme has to
    // restyle a dialog that already exists.
    for (const int style : {1, 2}) {
        CTheme::Instance()->SetTheme(style);
        EXPECT_FALSE(sxtest::SaveScreenshot(&m_dialog, "filetypes",
                                            style == 1 ? "chooser-light" : "chooser-dark")
                         .isNull());
        // The arrows stand out from the dialog they are drawn on.
        const QColor face = sxtest::FaceColour(&m_dialog);
        for (const char* arrow : {"right", "left"}) {
            // Fetched anew for each style, since the theme change may have replaced the icon.
            const QIcon icon = m_dialog.findChild<QToolButton*>(arrow)->icon();
            EXPECT_GE(sxtest::IconContrast(icon, face), 3.0) << arrow << " style " << style;
        }
    }
    // The theme is shared by the whole process; later tests should not inherit the last style.
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
