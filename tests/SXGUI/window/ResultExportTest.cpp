// The export as the user meets it: the result list writes every hit of the
// search, also those without a row yet, behind a busy dialog that cancels
// (keeping the file already there); the window's command proposes a file name
// without the characters file names cannot hold, asks for the target and opens
// the written workbook. Screenshots of the dialogs in both themes go to
// build/screenshots/menus/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <memory>

#include "ModalDriver.h"
#include "RecordingHost.h"
#include "Screenshot.h"
#include "TableLookup.h"
#include "TestEnvironment.h"
#include "UrlCapture.h"
#include "WindowTestSetup.h"
#include "WorkbookReadBack.h"
#include "filetypes/Theme.h"
#include "window/ExportCommand.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

using sxtest::TableLookup;
constexpr char kSuite[] = "menus";

// Plain files first..first+n-1 in lookup; their hits.
QList<CSearchHit> AddFiles(TableLookup& lookup, int first, int n) {
    QList<CSearchHit> hits;
    for (int id = first; id < first + n; ++id) {
        lookup.Add(id, {QStringLiteral("/data/folder/file%1.txt").arg(id), id, id, 0, QString()});
        hits.append(CSearchHit{id, 1.0, 0});
    }
    return hits;
}

// Makes rows until the list's timer would stop: 1000 of them.
void MakeRows(CTreeWidget& list) {
    ASSERT_TRUE(sxtest::WaitUntil([&list] {
        list.onGenItems();
        QApplication::processEvents();
        return list.topLevelItemCount() >= CTreeWidget::kMaxTimerRows;
    }));
}

QSet<QString> Names(const QJsonObject& book) {
    QSet<QString> names;
    for (const QJsonValue& row : book["rows"].toArray()) {
        names.insert(row.toArray()[0].toArray()[0].toString());
    }
    return names;
}

class ResultExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        m_dir = sxtest::MakeTempDir(QStringLiteral("result-export"));
        m_list = std::make_unique<CTreeWidget>(nullptr, &m_host);
        auto lookup = std::make_unique<TableLookup>();
        m_lookup = lookup.get();
        m_list->SetLookup(std::move(lookup));
    }

    QString m_dir;
    sxtest::RecordingHost m_host;
    std::unique_ptr<CTreeWidget> m_list;
    TableLookup* m_lookup = nullptr;
};

TEST_F(ResultExportTest, EveryHitIsWrittenOnceAlsoThoseWithoutARow) {
    m_list->AddRows(AddFiles(*m_lookup, 1, 5000));
    MakeRows(*m_list);
    ASSERT_EQ(m_list->topLevelItemCount(), 1000);
    const QString path = m_dir + "/all.xlsx";
    ASSERT_TRUE(m_list->ExportToXlsx(path, "file", "*", 2, false));
    const QJsonObject book = sxtest::ReadWorkbook(path);
    ASSERT_FALSE(book.contains("error")) << book["error"].toString().toStdString();
    EXPECT_EQ(book["rows"].toArray().size(), 5000);
    EXPECT_EQ(Names(book).size(), 5000);
    // The list is left as it was.
    EXPECT_EQ(m_list->topLevelItemCount(), 1000);
}

TEST_F(ResultExportTest, CancellingTheBusyDialogKeepsTheExistingFile) {
    m_list->AddRows(AddFiles(*m_lookup, 1, 5000));
    // Each path takes a while: the dialog is up long enough to be seen and cancelled.
    m_lookup->SetPathDelayMs(1);
    const QString path = m_dir + "/kept.xlsx";
    ASSERT_TRUE(sxtest::WriteFile(path, "kept"));
    m_list->show();
    for (const int theme : {int(ThemeLight), int(ThemeDark)}) {
        CTheme::Instance()->SetTheme(theme);
        const QString name = theme == ThemeDark ? "export-progress-dark" : "export-progress-light";
        sxtest::ModalDriver driver([&name](QWidget* box) {
            EXPECT_FALSE(sxtest::SaveScreenshot(box, kSuite, name).isNull());
            auto* dialog = qobject_cast<QProgressDialog*>(box);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->maximum(), 0);
            dialog->findChild<QPushButton*>()->click();
        });
        EXPECT_FALSE(m_list->ExportToXlsx(path, "p", "*", 2, false));
        ASSERT_EQ(driver.Records().size(), 1);
        EXPECT_EQ(driver.Records()[0].textIds, (QStringList{"1077", "1330"}));
        EXPECT_EQ(sxtest::ReadFile(path), QByteArray("kept"));
    }
    CTheme::Instance()->SetTheme(ThemeNone);
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.xlsx"});
}

TEST(ExportCommandTest, ProposedNamesHoldNoCharacterFileNamesCannotHold) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    const QString now = CExportCommand::ProposedName(1700000000, "a:b/c*?\"<>|\\d");
    EXPECT_TRUE(QRegularExpression("^[0-9]{14} abcd ⟦1329⟧$").match(now).hasMatch())
        << now.toStdString();
    // A time that cannot be formatted keeps only the space of its stamp.
    EXPECT_EQ(CExportCommand::ProposedName(0, "x"), "19700101 000000 x ⟦1329⟧");
}

TEST(ExportCommandTest, TheWindowAsksForTheFileWritesItAndOpensIt) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    const QString dir = sxtest::MakeTempDir(QStringLiteral("window-export"));
    CSXGUI window(false);
    window.Init();
    auto* list = window.findChild<CTreeWidget*>();
    auto lookup = std::make_unique<TableLookup>();
    list->AddRows(AddFiles(*lookup, 1, 1200));
    list->SetLookup(std::move(lookup));
    // Nothing to export: nothing is asked.
    sxtest::ModalDriver driver;
    QMetaObject::invokeMethod(&window, "onExport");
    EXPECT_TRUE(driver.Records().isEmpty());

    MakeRows(*list);
    window.show();
    QString proposed;
    for (const int theme : {int(ThemeLight), int(ThemeDark)}) {
        CTheme::Instance()->SetTheme(theme);
        const QString name =
            theme == ThemeDark ? "export-file-dialog-dark" : "export-file-dialog-light";
        const QString target = dir + "/" + name + ".xlsx";
        driver.SetAnswer([&](QWidget* box) {
            auto* files = qobject_cast<QFileDialog*>(box);
            if (files == nullptr) {
                return;  // the busy dialog ends by itself
            }
            QLineEdit* edit = files->findChild<QLineEdit*>("fileNameEdit");
            proposed = edit->text();
            EXPECT_FALSE(sxtest::SaveScreenshot(box, kSuite, name).isNull());
            // As a user types it: the folder, then the name into the focused edit.
            files->setDirectory(dir);
            edit->setText(QFileInfo(target).fileName());
            QMetaObject::invokeMethod(files, "accept");
        });
        sxtest::UrlCapture urls;
        QMetaObject::invokeMethod(&window, "onExport");
        EXPECT_TRUE(proposed.endsWith(" ⟦1329⟧.xlsx")) << proposed.toStdString();
        ASSERT_EQ(urls.Urls().size(), 1);
        EXPECT_EQ(urls.Urls()[0], QUrl::fromLocalFile(target));
        EXPECT_EQ(Names(sxtest::ReadWorkbook(target)).size(), 1200);
    }
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
