// The file-type manager on the real settings store: OK stores new types (added,
// then state 3, then their rule), changed states and rules and removals as 5, and
// only those; Cancel, the close button and a refresh store nothing; the remove and
// edit guards; the question about new image types (Yes stores them, No stores
// everything else); a store that cannot be written keeps the edits and says which
// types were not stored; a rule text that does not read shows "all folders" and
// is rewritten only when edited; the rule tool tip shows folders as text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QTreeWidget>

#include "ChildProcess.h"
#include "FileTypeStore.h"
#include "ModalDriver.h"
#include "RecordingHttpServer.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "filetypemgr/ExtEditDlg.h"
#include "filetypemgr/ExtMgrDlg.h"
#include "filetypes/Theme.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

using sxtest::FileRow;
using sxtest::ModalDriver;
using sxtest::ReadFileRow;
using sxtest::RuleText;

// Each test writes known types to the store file, opens a real dialog on them and works it through
// its child widgets, found by object name. The list holds the pending edits; the store sees them
// only when OK is clicked, so tests compare both: Listed() and Row() for what is shown,
// ReadFileRow() for what the file holds. A ModalDriver has to exist before the step that opens a
// nested dialog or message box, because it supplies the answer and records the texts shown.
class ExtMgrDlgTest : public ::testing::Test {
protected:
    // Tests that loop call this again by hand to put the three rows back, since a round that ends
    // in a successful OK leaves its changes in the store.
    void SetUp() override {
        ASSERT_TRUE(sxtest::SetUpFileTypeStore());
        // The three rows cover rule types 1, 2 and 0, and the totals 9 and 10 sort differently as
        // numbers and as text.
        sxtest::StoreFileTypes({{".txt", 4, 9, RuleText(1, {"/data/docs"})},
                                {".pdf", 4, 10, RuleText(2, {"/tmp"})},
                                {".doc", 1, 0, RuleText(0, {})}});
    }

    void Open() {
        // -1 is a value no test expects, so a dialog that never writes its result is told apart
        // from one that reports 0, nothing stored.
        m_changed = -1;
        // The new dialog is built before the old one is destroyed, so in looping tests both exist
        // for a moment on the same m_changed.
        m_dialog = std::make_unique<CExtMgrDlg>(nullptr, &m_changed);
        m_dialog->show();
    }
    QTreeWidget* Types() const { return m_dialog->findChild<QTreeWidget*>("types"); }
    // Null when the type is not listed. Select() and most checks use the result directly, so they
    // also require the row to be there.
    QTreeWidgetItem* Row(const QString& ext) const {
        const auto rows = Types()->findItems(ext, Qt::MatchExactly, 0);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    // Keeps the order shown, so comparing the result checks the sorting as well as the content.
    QStringList Listed() const {
        QStringList exts;
        for (int i = 0; i < Types()->topLevelItemCount(); ++i) {
            exts << Types()->topLevelItem(i)->text(0);
        }
        return exts;
    }
    // Clicks a button; its slot runs queued, then the events are served.
    void Click(const char* name) {
        // A box opened by the slot runs inside the first processEvents() call below, so its
        // ModalDriver must already exist here. The second call serves what the slot itself posted.
        m_dialog->findChild<QPushButton*>(name)->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void Select(const QStringList& exts) {
        // Clearing first makes the selection exactly exts; an empty list leaves nothing selected,
        // which the guard tests rely on.
        Types()->clearSelection();
        for (const QString& ext : exts) {
            Row(ext)->setSelected(true);
        }
    }

    // Declared before m_dialog so that it is destroyed after it: the dialog was given its address.
    int m_changed = -1;
    std::unique_ptr<CExtMgrDlg> m_dialog;
};

// Asks the rule class for its default folders instead of spelling them out, so the expectations
// follow whatever it yields on this machine.
QStringList DefaultExcluded() {
    CIndexRule rule;
    rule.SetDefault(IndexRuleExclude);
    return rule.GetPaths();
}

// The edit dialog's answer: check the radio button named choice, then OK.
ModalDriver::Answer EditTo(const char* choice) {
    // The closure keeps only the pointer, so choice must outlive the driver; the callers pass
    // string literals. Any box that is not the edit dialog is simply accepted.
    return [choice](QWidget* box) {
        if (auto* edit = qobject_cast<CExtEditDlg*>(box)) {
            edit->findChild<QRadioButton*>(choice)->setChecked(true);
            edit->findChild<QPushButton*>("ok")->click();
            return;
        }
        ModalDriver::Accept(box);
    };
}

TEST_F(ExtMgrDlgTest, ListsTheStoredTypesWithCountsThatSortByValue) {
    Open();
    EXPECT_EQ(Listed(), QStringList({".doc", ".pdf", ".txt"}));
    // Column 2 shows the state (4 gives text 1079, 1 gives 1076) and column 4 the rule type (1, 2
    // and 0 give 1073, 1074 and 1075).
    EXPECT_EQ(Row(".txt")->text(2), "⟦1079⟧");
    EXPECT_EQ(Row(".doc")->text(2), "⟦1076⟧");
    EXPECT_EQ(Row(".txt")->text(4), "⟦1073⟧");
    EXPECT_EQ(Row(".pdf")->text(4), "⟦1074⟧");
    EXPECT_EQ(Row(".doc")->text(4), "⟦1075⟧");
    // The complete rule travels with the row as its stored text, in a data role of column 0;
    // column 4 shows only its kind.
    EXPECT_EQ(Row(".txt")->data(0, Qt::UserRole + 3).toString(), RuleText(1, {"/data/docs"}));
    // As text the counts would order 0, 10, 9 and put .pdf before .txt.
    Types()->sortByColumn(3, Qt::AscendingOrder);
    EXPECT_EQ(Listed(), QStringList({".doc", ".txt", ".pdf"}));  // 0, 9, 10
    // Opening alone already replaces the -1 with 0.
    EXPECT_EQ(m_changed, 0);
}

TEST_F(ExtMgrDlgTest, OkStoresAddedChangedAndRemovedTypesOnly) {
    Open();
    {
        ModalDriver driver(EditTo("all"));  // the new type's edit dialog: "all folders"
        // Adding a type opens its edit dialog at once. With the one from the edit button below,
        // that makes the two records expected.
        m_dialog->AddExts({".xyz"});
        Select({".pdf"});
        Click("edit");
        ASSERT_EQ(driver.Records().size(), 2);
    }
    Select({".doc"});
    Click("remove");
    EXPECT_EQ(Listed(), QStringList({".pdf", ".txt", ".xyz"}));
    // A type not yet stored has no count, so its cell shows dots instead of a number.
    EXPECT_EQ(Row(".xyz")->text(3), "...");
    Click("ok");
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_changed, 1);
    // Choosing "all" changes a rule's type to 0 but keeps its folders: .pdf goes from type 2 with
    // /tmp to type 0 with /tmp, and its state from 4 to 3. The removed .doc keeps its row and rule
    // and only gets state 5. The untouched .txt must still have state 4, which shows that OK does
    // not rewrite every row.
    const struct {
        const char* ext;
        int state;
        QString rule;
    } expected[] = {{".xyz", 3, RuleText(0, DefaultExcluded())},  // the folders stay listed
                    {".pdf", 3, RuleText(0, {"/tmp"})},
                    {".doc", 5, RuleText(0, {})},
                    {".txt", 4, RuleText(1, {"/data/docs"})}};
    for (const auto& e : expected) {
        const FileRow row = ReadFileRow(e.ext);
        ASSERT_TRUE(row.exists) << e.ext;
        EXPECT_EQ(row.state, e.state) << e.ext;
        EXPECT_EQ(row.rule, e.rule) << e.ext;
    }
}

TEST_F(ExtMgrDlgTest, AddedThenRemovedTypeLeavesNoTrace) {
    Open();
    {
        // Rejecting the edit dialog does not take the addition back: the type stays listed, and
        // Select() below needs its row.
        ModalDriver driver(ModalDriver::Reject);
        m_dialog->AddExts({".xyz"});
    }
    Select({".xyz"});
    Click("remove");
    Click("ok");
    // The two edits cancel out. A removal is normally stored as state 5, but a type the store
    // never had must not get a row that way.
    EXPECT_EQ(m_changed, 0);
    EXPECT_FALSE(ReadFileRow(".xyz").exists);
}

TEST_F(ExtMgrDlgTest, CancelCloseAndRefreshStoreNothing) {
    // The rounds share one store without a new SetUp(), because each of them has to leave it as it
    // was.
    for (const char* how : {"cancel", "close", "refresh"}) {
        SCOPED_TRACE(how);
        Open();
        Select({".doc"});
        Click("remove");
        if (QByteArray(how) == "close") {
            m_dialog->close();
        } else {
            Click(how);
        }
        // A refresh leaves the dialog open with the list read anew. The OK after it proves that
        // the pending removal was dropped and not merely hidden.
        if (QByteArray(how) == "refresh") {
            EXPECT_EQ(Listed(), QStringList({".doc", ".pdf", ".txt"}));
            Click("ok");
        }
        EXPECT_EQ(m_changed, 0);
        EXPECT_EQ(ReadFileRow(".doc").state, 1);
    }
}

TEST_F(ExtMgrDlgTest, RemoveAndEditGuardTheList) {
    // An empty textIds means that no box may appear. With a single row and nothing selected the
    // answer is 1336, not 1102, so the guard against emptying the list comes before the one for a
    // missing selection.
    const struct {
        const char* name;
        QList<sxtest::StoredType> types;
        QStringList selected;
        const char* button;
        QStringList textIds;
        QStringList left;
    } cases[] = {
        {"all selected", {{".a"}, {".b"}}, {".a", ".b"}, "remove", {"1100", "1336"}, {".a", ".b"}},
        {"one row", {{".a"}}, {}, "remove", {"1100", "1336"}, {".a"}},
        {"nothing selected", {{".a"}, {".b"}}, {}, "remove", {"1100", "1102"}, {".a", ".b"}},
        {"one of two", {{".a"}, {".b"}}, {".a"}, "remove", {}, {".b"}},
        {"edit without a row", {{".a"}, {".b"}}, {}, "edit", {"1100", "1101"}, {".a", ".b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sxtest::StoreFileTypes(c.types);
        Open();
        Select(c.selected);
        ModalDriver driver;
        Click(c.button);
        // Zero records for "one of two" also shows that an ordinary removal asks for no
        // confirmation.
        ASSERT_EQ(driver.Records().size(), c.textIds.isEmpty() ? 0 : 1);
        if (!c.textIds.isEmpty()) {
            EXPECT_EQ(driver.Records()[0].textIds, c.textIds);
        }
        EXPECT_EQ(Listed(), c.left);
    }
}

TEST_F(ExtMgrDlgTest, RemoveExtsRemovesListedImageTypesUnlessTheListWouldEmpty) {
    sxtest::StoreFileTypes({{".png"}, {".txt"}});
    Open();
    // .jpg is not listed and is passed over; .txt remains, so no message is needed.
    m_dialog->RemoveExts({".png", ".jpg"});
    EXPECT_EQ(Listed(), QStringList({".txt"}));

    sxtest::StoreFileTypes({{".png"}});
    Open();
    ModalDriver driver;
    // Here the removal would leave no row, so it is refused with the same texts as the remove
    // button's guard, and .png stays.
    m_dialog->RemoveExts({".png", ".jpg"});
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1100", "1336"}));
    EXPECT_EQ(Listed(), QStringList({".png"}));
}

TEST_F(ExtMgrDlgTest, DeclinedImagesAreLeftOutAndEverythingElseIsStored) {
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        // The first round stores .doc as 5, so the second needs the original rows again.
        SetUp();
        Open();
        {
            // This driver answers only the new type's edit dialog. It is gone before the next one
            // is made, which answers the image question.
            ModalDriver driver(ModalDriver::Reject);
            m_dialog->AddExts({".png"});
        }
        Select({".doc"});
        Click("remove");
        ModalDriver driver(ModalDriver::ClickButton(agree ? QMessageBox::Yes : QMessageBox::No));
        Click("ok");
        ASSERT_EQ(driver.Records().size(), 1);
        EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1100", "1338"}));
        EXPECT_FALSE(m_dialog->isVisible());
        // 1 even after No: declining holds back only .png, while the removal of .doc is stored and
        // counts as a change.
        EXPECT_EQ(m_changed, 1);
        EXPECT_EQ(ReadFileRow(".doc").state, 5);
        EXPECT_EQ(ReadFileRow(".png").exists, agree);
        if (agree) {
            EXPECT_EQ(ReadFileRow(".png").state, 3);
            // The edit dialog was rejected, so the new type keeps the rule it started with: type 2
            // with the default folders.
            EXPECT_EQ(ReadFileRow(".png").rule, RuleText(2, DefaultExcluded()));
        }
    }
}

// Usage reports: the image question's event goes out before the question is
// shown, the added type's after OK stored it.
TEST_F(ExtMgrDlgTest, TheImageQuestionIsReportedBeforeItIsAskedAndTheAddedTypeAfter) {
    // The reporting object and its addresses are process-wide.
    SX_RUN_IN_OWN_PROCESS();
    sxtest::RecordingHttpServer server;
    ASSERT_TRUE(server.Started());
    // Both addresses are set before instance() is called, so that the reports go to the local
    // server.
    qputenv("SX_ANALYTICS_PROBE_URL", (server.BaseUrl() + "/probe").toUtf8());
    qputenv("SX_ANALYTICS_URL", server.BaseUrl().toUtf8());
    GAnalytics* analytics = GAnalytics::instance();
    analytics->setMeasurementId("G-TEST123456");
    analytics->setApiSecret("secret");
    analytics->setClientId("0b6ad1c4-2f0e-4c57-9a43-8d3e0c6f1e21");
    analytics->setSendInterval(20);
    analytics->setEnabled(true);
    // Turns each POST into its event's name and parameters as compact JSON. Only the first event
    // of a body is read, so the comparison relies on one event per request. The engagement time is
    // dropped because it differs from run to run.
    const auto events = [&server] {
        QStringList sent;
        for (const auto& post : server.Requests("POST")) {
            const QJsonObject event = QJsonDocument::fromJson(post.body)
                                          .object()
                                          .value("events")
                                          .toArray()
                                          .first()
                                          .toObject();
            QJsonObject params = event.value("params").toObject();
            params.remove("engagement_time_msec");
            sent << event.value("name").toString() + " " +
                        QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
        }
        return sent;
    };
    Open();
    {
        ModalDriver driver(ModalDriver::Reject);
        m_dialog->AddExts({".png"});
    }
    QStringList atQuestion;
    // Runs while the question is open: it waits for pending reports, takes the snapshot and only
    // then clicks Yes. An event sent after the answer would therefore be missing from atQuestion.
    ModalDriver driver([&](QWidget* box) {
        analytics->waitForSent(10000);
        atQuestion = events();
        ModalDriver::ClickButton(QMessageBox::Yes)(box);
    });
    Click("ok");
    ASSERT_TRUE(analytics->waitForSent(10000));
    EXPECT_EQ(atQuestion, QStringList({R"(file_type_manage {"ocr":"enable"})"}));
    // The full list repeats the first event and adds the second, so the order is checked and a
    // report sent twice would show.
    EXPECT_EQ(events(), QStringList({R"(file_type_manage {"ocr":"enable"})",
                                     R"(file_type_manage {"add":".png"})"}));
}

// A store another program holds (and, where permissions bind, a read-only file):
// OK warns naming the types, keeps them, and stores them once it can.
TEST_F(ExtMgrDlgTest, AStoreThatCannotBeWrittenKeepsTheEditsAndSaysWhichTypes) {
    const QString file = GetConfigPath(kSettingsFileName);
    const bool permissionsBind = geteuid() != 0;
    for (const bool readOnly : {false, true}) {
        if (readOnly && !permissionsBind) {
            continue;  // root writes a read-only file all the same
        }
        SCOPED_TRACE(readOnly ? "read-only file" : "locked store");
        // The previous round ended with .doc stored as 5; this brings it back to 1.
        SetUp();
        Open();
        Select({".doc"});
        Click("remove");
        {
            ModalDriver driver;
            // Lives only to the end of this block, so the store can be written again when OK is
            // clicked the second time.
            std::unique_ptr<sxtest::StoreLock> lock;
            if (readOnly) {
                ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
            } else {
                lock = std::make_unique<sxtest::StoreLock>();
            }
            Click("ok");
            // Made writable again before the checks that can end the test, so a failure there does
            // not leave a read-only file to the tests that follow.
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
            ASSERT_EQ(driver.Records().size(), 1);
            EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1100", "1501"}));
        }
        // After the failed OK the dialog stays open, reports no change, and the file still has the
        // old state.
        EXPECT_TRUE(m_dialog->isVisible());
        EXPECT_EQ(m_changed, 0);
        EXPECT_EQ(ReadFileRow(".doc").state, 1);
        // Nothing is selected or removed again: the edit kept from the first attempt is what gets
        // stored now.
        Click("ok");
        EXPECT_FALSE(m_dialog->isVisible());
        EXPECT_EQ(m_changed, 1);
        EXPECT_EQ(ReadFileRow(".doc").state, 5);
    }
}

TEST_F(ExtMgrDlgTest, ARuleThatDoesNotReadShowsAllFoldersAndIsRewrittenOnlyWhenEdited) {
    sxtest::StoreFileTypes({{".txt", 4, 1, "<not a rule"}, {".pdf"}});
    Open();
    // The same text as for a rule of type 0.
    EXPECT_EQ(Row(".txt")->text(4), "⟦1075⟧");
    Click("ok");
    EXPECT_EQ(m_changed, 0);
    // The unreadable text comes back character for character, because OK writes only the rows that
    // were edited.
    EXPECT_EQ(ReadFileRow(".txt").rule, "<not a rule");

    Open();
    Select({".txt"});
    {
        ModalDriver driver(EditTo("exclude"));
        Click("edit");
    }
    Click("ok");
    EXPECT_EQ(m_changed, 1);
    // No folders could be read from the old text, so the new rule has type 2 and an empty list.
    // The edit also moves the state from 4 to 3.
    EXPECT_EQ(ReadFileRow(".txt").rule, RuleText(2, {}));
    EXPECT_EQ(ReadFileRow(".txt").state, 3);
}

TEST_F(ExtMgrDlgTest, TheRuleToolTipShowsFoldersAsText) {
    sxtest::StoreFileTypes({{".txt", 4, 1, RuleText(1, {"/data/<img src=x>&y", "/b"})}, {".pdf"}});
    Open();
    QWidget* viewport = Types()->viewport();
    // Makes underMouse() true for the viewport although no pointer is over it in the test.
    viewport->setAttribute(Qt::WA_UnderMouse);
    const QPoint at = Types()->visualItemRect(Row(".txt")).center();
    // The event goes to the dialog, not to the list, so its local position has to be in the
    // dialog's coordinates.
    QHelpEvent help(QEvent::ToolTip, m_dialog->mapFromGlobal(viewport->mapToGlobal(at)),
                    viewport->mapToGlobal(at));
    QApplication::sendEvent(m_dialog.get(), &help);
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith("⟦1104⟧")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("/b<br/>"));
    // Each folder ends with a line break tag, so the tip is rich text and the name's own <, > and
    // & must arrive as entities. Otherwise a folder name could be taken for markup.
    EXPECT_TRUE(tip.contains("/data/&lt;img src=x&gt;&amp;y<br/>")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<img"));
}

TEST_F(ExtMgrDlgTest, LooksRightInBothStyles) {
    sxtest::StoreFileTypes({{".txt", 4, 1234, RuleText(1, {"/home/user/Documents"})},
                            {".pdf", 4, 87, RuleText(2, {"/tmp"})},
                            {".docx", 4, 9},
                            {".xlsx", 2, 3, RuleText(0, {})},
                            {".md", 1, 0}});
    for (const int style : {1, 2}) {
        // Set before Open(), so the dialog is built under the style it is pictured in.
        CTheme::Instance()->SetTheme(style);
        Open();
        // An empty list adds no row and must open no edit dialog, as there is no driver here to
        // answer one.
        m_dialog->AddExts({});
        EXPECT_FALSE(sxtest::SaveScreenshot(m_dialog.get(), "filetypes",
                                            style == 1 ? "manager-light" : "manager-dark")
                         .isNull());
    }
}

}  // namespace
