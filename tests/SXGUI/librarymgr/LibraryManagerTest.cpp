// The library manager and its detail pane, driven as the user would: the file
// made at the first opening, the golden library.xml after create, rename, share,
// password and folder edits, Save's checks before it writes (folders, a share
// without password), a failed write that keeps the edits, Cancel that drops them,
// repeated ids paired in document order, remote renames that keep "@host" out of
// the title, and a damaged file kept aside.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include "LibraryManagerFixture.h"
#include "PixelProbe.h"
#include "QtPrinters.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Theme.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"
#include "librarymgr/LibraryDetail.h"
#include "librarymgr/LibraryList.h"
#include "librarymgr/LibraryManagerDialog.h"
#include "system/GuiSystemUtil.h"

namespace {

using sxtest::ModalDriver;

// Compares what a user action leaves in three places: the widgets, the XML element behind an item,
// and the bytes on disk. A typical case writes library.xml, calls Open, edits through the
// fixture's commands and then saves or cancels. Edits reach the element at once but the disk only
// at Save, so many cases keep the bytes from before and compare. The dialog survives Save and
// Cancel, and a second Open in a case therefore tests reloading into used widgets.
constexpr char kEmptyList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<libraries title=\"All\"/>\n";

// Makes a real directory and returns it with native separators, the form in which the golden file
// expects a chosen folder.
QString Folder(const QString& name) {
    return QDir::toNativeSeparators(sxtest::MakeTempDir(name));
}

// The password is plain text here; WriteLibraries protects it. The folders need not exist: cases
// load and save paths such as "/a", because Save wants a folder listed.
LibraryInfo Local(uint id, const QString& title, const QStringList& folders,
                  const QString& password = QString(), bool share = false) {
    LibraryInfo info;
    info.id = id;
    info.title = title;
    info.folders = folders;
    info.password = password;
    info.share = share;
    return info;
}

LibraryInfo Remote(uint id, const QString& title, const QString& ip, const QString& password) {
    LibraryInfo info;
    info.id = id;
    info.title = title;
    info.remote = true;
    info.ip = ip;
    info.port = 9923;
    info.password = password;
    return info;
}

// Deriving under the same name puts the fixture into this namespace for TEST_F and lets the cases
// use its members unqualified.
class LibraryManagerTest : public sxtest::LibraryManagerTest {};

TEST_F(LibraryManagerTest, TheFirstOpeningMakesTheEmptyListAndHidesTheDetailPane) {
    Open();
    EXPECT_EQ(FileText(), QByteArray(kEmptyList));
    EXPECT_TRUE(ItemTexts().isEmpty());
    EXPECT_TRUE(Detail()->isHidden());
    EXPECT_TRUE(m_dialog->FileWritten()) << "the opener reloads after a file was made";
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("资料库管理"));
    EXPECT_TRUE(Child<QPushButton>("m_btnCancel")->isDefault());
    Cancel();
    // The file exists by now, so this opening makes nothing and the flag must be false again
    // although the dialog is the same.
    Open();
    EXPECT_FALSE(m_dialog->FileWritten());
}

TEST_F(LibraryManagerTest, CreateRenameFoldersShareAndPasswordGiveTheGoldenFile) {
    const QString docs = Folder("docs");
    const QString extra = Folder("extra");
    Open();
    AddLocal("Papers & <Notes>");
    ASSERT_EQ(ItemTexts(), QStringList{"Papers & <Notes>"});
    EXPECT_FALSE(Detail()->isHidden());
    // The id is made at run time, so it is read from the element here and masked in the golden
    // text below.
    const uint id = RecordOf(Item("Papers & <Notes>")).id;
    AddFolder(docs);
    AddFolder(docs);  // already listed: nothing changes
    AddFolder(extra);
    auto* folders = Child<QTreeWidget>("m_treeFolders");
    ASSERT_EQ(folders->topLevelItemCount(), 2);
    // Row 1 is the extra folder; after its removal only docs may reach the file.
    folders->topLevelItem(1)->setSelected(true);
    Child<QPushButton>("m_btnRemoveFolder")->click();
    Child<QCheckBox>("m_checkShare")->setChecked(true);
    EXPECT_TRUE(Child<QGroupBox>("m_groupShare")->isEnabled());
    // The quote checks that protecting and reading back keep a character XML would have to escape.
    // It appears bare in the golden text because Readable inserts the decrypted password, while
    // the title's & and < stay escaped.
    Child<QLineEdit>("m_editPassword")->setText("p\"w");
    EXPECT_EQ(Child<QLineEdit>("m_editLink")->text(), ShareLink(GetLocalIp(), 9923, id));
    // The edits so far live in the element only; the file is still the one made by Open.
    EXPECT_EQ(FileText(), QByteArray(kEmptyList)) << "only Save writes";
    Save();
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_dialog->FileWritten());
    EXPECT_EQ(
        Readable(FileText(), id),
        QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<libraries title=\"All\">\n"
                "    <library id=\"ID\" title=\"Papers &amp; &lt;Notes&gt;\" share=\"true\" "
                "allowDownload=\"false\" password=[p\"w] remote=\"false\" ip=\"\" port=\"0\">\n"
                "        <comment></comment>\n"
                "        <folder>%1</folder>\n"
                "    </library>\n"
                "</libraries>\n")
            .arg(docs));
    // The return value is the number of records read, so 1 also says that the file parsed.
    QList<LibraryInfo> read;
    ASSERT_EQ(ReadLibraryFile(LibraryFilePath(), read), 1) << "the search manager's reader";
    EXPECT_EQ(read.first().folders, QStringList{docs});
}

// The three libraries are added straight after one another. A set drops equal values, so a size of
// 3 means no id was given twice.
TEST_F(LibraryManagerTest, NewLibrariesMadeWithinOneSecondGetTheirOwnIds) {
    Open();
    for (const char* title : {"a", "b", "c"}) {
        AddLocal(title);
    }
    QSet<uint> ids;
    for (const char* title : {"a", "b", "c"}) {
        ids.insert(RecordOf(Item(title)).id);
    }
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(LibraryManagerTest, SaveChecksTheFoldersBeforeItWrites) {
    // Far has no folders either, yet the warning below names only Empty: remote libraries are
    // exempt from the check.
    sxtest::WriteLibraries(
        {Local(11, "Full", {Folder("full")}), Remote(12, "Far", "10.0.0.9", "x")});
    const QByteArray before = FileText();
    Open();
    Tree()->setCurrentItem(Item("Full"));
    AddLocal("Empty");
    // The selection is moved away from Empty, so that finding Empty current after the refused Save
    // proves that Save selected it.
    Tree()->setCurrentItem(Item("Full"));
    Save();
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first().title, QStringLiteral("警告"));
    EXPECT_EQ(Boxes().first().text,
              QStringLiteral("资料库Empty包含的资料为空，请为该资料库添加目录。"));
    EXPECT_EQ(FileText(), before) << "nothing is written until every local library has a folder";
    EXPECT_FALSE(m_dialog->FileWritten());
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(Tree()->currentItem(), Item("Empty"));
    // Goes to Empty, which the refused Save made current. With a folder listed, the same edits now
    // pass.
    AddFolder(Folder("now"));
    Save();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_TRUE(FileText().contains("title=\"Empty\""));
}

TEST_F(LibraryManagerTest, ALibrarySharedWithoutPasswordIsWrittenOnlyWhenTheUserSaysSo) {
    const struct {
        QMessageBox::StandardButton answer;
        bool written;
    } cases[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
    // No comes first: its round leaves the file unchanged and the dialog open. The file is written
    // anew in both rounds, so the second does not depend on the first.
    for (const auto& c : cases) {
        sxtest::WriteLibraries(
            {Local(21, "Open", {Folder("open")}), Local(22, "Closed", {Folder("c")}, "pw", true)});
        const QByteArray before = FileText();
        Open();
        Tree()->setCurrentItem(Item("Open"));
        Child<QCheckBox>("m_checkShare")->setChecked(true);
        // Closed is made current so that the check for Open after a No shows that Save moved the
        // selection. Closed is shared too, but has a password and must raise no question.
        Tree()->setCurrentItem(Item("Closed"));
        // Boxes from the earlier round are still recorded, so the new one is counted from here.
        const int boxes = Boxes().size();
        OnBox(ModalDriver::ClickButton(c.answer));
        Save();
        OnBox(nullptr);
        ASSERT_EQ(Boxes().size(), boxes + 1) << "one question, for the open library only";
        EXPECT_EQ(Boxes().last().textIds, QStringList({"1049", "1480"}));
        EXPECT_EQ(FileText() != before, c.written);
        EXPECT_EQ(m_dialog->isVisible(), !c.written);
        if (!c.written) {
            EXPECT_EQ(Tree()->currentItem(), Item("Open"));
            // A refused Save leaves the dialog showing; it is cancelled before the next round
            // loads the file again.
            Cancel();
        }
    }
}

TEST_F(LibraryManagerTest, AFailedWriteIsToldAndTheDialogKeepsItsEdits) {
    Open();
    AddLocal("Kept");
    AddFolder(Folder("kept"));
    // A folder in the file's place: the write cannot replace it, also as root.
    ASSERT_TRUE(QFile::remove(LibraryFilePath()));
    // The inner folder keeps the directory from being empty, since an empty one could be replaced
    // or removed more easily.
    ASSERT_TRUE(QDir().mkpath(LibraryFilePath() + "/inside"));
    Save();
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first().className, "QMessageBox");
    EXPECT_EQ(Boxes().first().textIds, QStringList({"1049", "1482"}));
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->isEnabled());
    EXPECT_EQ(ItemTexts(), QStringList{"Kept"});
    // With the obstacle gone, Save is pressed again without redoing an edit, which proves that the
    // failed write lost nothing.
    ASSERT_TRUE(QDir(LibraryFilePath()).removeRecursively());
    Save();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_TRUE(FileText().contains("title=\"Kept\""));
}

TEST_F(LibraryManagerTest, CancelDropsTheEditsAndTheNextOpeningShowsTheFile) {
    // Each row is one kind of edit, run against the same two libraries. The fixture is passed in
    // so that the row can use its commands.
    const struct {
        const char* name;
        std::function<void(LibraryManagerTest&)> edit;
    } cases[] = {
        {"add", [](LibraryManagerTest& t) { t.AddLocal("Added"); }},
        {"delete",
         [](LibraryManagerTest& t) {
             t.Tree()->setCurrentItem(t.Item("Two"));
             // The deletion is confirmed with Yes, so the item really leaves the list before
             // Cancel has to bring it back.
             t.OnBox(ModalDriver::ClickButton(QMessageBox::Yes));
             t.Child<QPushButton>("m_btnRemoveLibrary")->click();
             t.OnBox(nullptr);
             EXPECT_EQ(t.ItemTexts(), QStringList{"One"});
         }},
        {"rename", [](LibraryManagerTest& t) { t.Rename(t.Item("One"), "Renamed"); }},
        {"share",
         [](LibraryManagerTest& t) {
             t.Tree()->setCurrentItem(t.Item("One"));
             t.Child<QCheckBox>("m_checkShare")->setChecked(true);
         }},
    };
    for (const auto& c : cases) {
        sxtest::WriteLibraries({Local(31, "One", {"/one"}), Local(32, "Two", {"/two"})});
        const QByteArray before = FileText();
        Open();
        c.edit(*this);
        Cancel();
        EXPECT_EQ(m_dialog->result(), QDialog::Rejected) << c.name;
        EXPECT_EQ(FileText(), before) << c.name;
        Open();
        EXPECT_EQ(ItemTexts(), QStringList({"One", "Two"})) << c.name;
        // Both libraries are unshared in the file, so the box must be clear whichever of them is
        // current.
        EXPECT_FALSE(Child<QCheckBox>("m_checkShare")->isChecked()) << c.name;
        // The title is read through the element the item points to. Right texts over elements left
        // from the cancelled document would pass the list check above but not this one.
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            EXPECT_EQ(RecordOf(Tree()->topLevelItem(i)).title, Tree()->topLevelItem(i)->text(0))
                << c.name;
        }
        Cancel();
    }
}

TEST_F(LibraryManagerTest, RepeatedIdsArePairedInDocumentOrderWithTheNewDocument) {
    // A and B share id 5, so an id alone cannot tell which element belongs to which item.
    sxtest::WriteLibraries({Local(5, "A", {"/a"}), Local(5, "B", {"/b"}), Local(6, "C", {"/c"})});
    Open();
    ASSERT_EQ(ItemTexts(), QStringList({"A", "B", "C"}));
    Tree()->setCurrentItem(Item("A"));
    // Deleting A and cancelling leaves the dialog one item short of the file, so the next load has
    // to match a shorter list with a document of four.
    OnBox(ModalDriver::ClickButton(QMessageBox::Yes));
    Child<QPushButton>("m_btnRemoveLibrary")->click();
    OnBox(nullptr);
    Cancel();
    // The file changes between openings: the same ids in another order and names.
    sxtest::WriteLibraries({Local(6, "C2", {"/c"}), Local(5, "B2", {"/b"}), Local(5, "A2", {"/a"}),
                            Local(5, "D2", {"/d"})});
    Open();
    // The list order differs from the document's, which is C2, B2, A2, D2; pairing items and
    // elements by row would therefore go wrong.
    ASSERT_EQ(ItemTexts(), QStringList({"A2", "B2", "C2", "D2"}));
    // Every item edits its own element of the new document.
    for (const QString& title : ItemTexts()) {
        // ItemTexts returned a copy, so renaming does not disturb the loop. "A2" becomes "A2x",
        // and the titles still to come can be found unchanged.
        Rename(Item(title), title + "x");
    }
    Save();
    QList<LibraryInfo> read;
    ASSERT_EQ(ReadLibraryFile(LibraryFilePath(), read), 4);
    QStringList titles;
    for (const LibraryInfo& info : read) {
        titles << QString("%1:%2:%3").arg(info.id).arg(info.title, info.folders.join(','));
    }
    // The file keeps its own order. The folder shows which element took the title: "5:B2x:/b"
    // means the rename of B2 reached the element holding /b and not another with id 5.
    EXPECT_EQ(titles, QStringList({"6:C2x:/c", "5:B2x:/b", "5:A2x:/a", "5:D2x:/d"}));
}

TEST_F(LibraryManagerTest, OnlyLibraryElementsInAnyLetterCaseAreListedAndChecked) {
    const QString folder = Folder("hand");
    // Written by hand because WriteLibraries takes only library records. It holds a capitalised
    // element and a foreign one without folders.
    ASSERT_TRUE(sxtest::WriteFile(
        LibraryFilePath(),
        QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<libraries title=\"All\">\n"
                "<Library id=\"91\" title=\"Upper\"><folder>%1</folder></Library>\n"
                "<note id=\"92\" title=\"Not a library\"/>\n</libraries>\n")
            .arg(folder)
            .toUtf8()));
    Open();
    EXPECT_EQ(ItemTexts(), QStringList{"Upper"});
    Rename(Item("Upper"), "Renamed");
    Save();
    EXPECT_TRUE(Boxes().isEmpty()) << "an element the list does not show cannot hold Save up";
    EXPECT_FALSE(m_dialog->isVisible());
    QList<LibraryInfo> read;
    // The reader counts the foreign element as well, unlike the list, so 2 proves that it survived
    // the Save.
    ASSERT_EQ(ReadLibraryFile(LibraryFilePath(), read), 2) << "the other element is kept";
    EXPECT_EQ(read.first().title, "Renamed");
    EXPECT_EQ(read.last().title, "Not a library");
}

TEST_F(LibraryManagerTest, RenamingARemoteLibraryStoresTheTitleOnly) {
    sxtest::WriteLibraries({Remote(41, "Team", "10.1.2.3", "pw")});
    Open();
    ASSERT_EQ(ItemTexts(), QStringList{"Team@10.1.2.3"});
    const struct {
        const char* typed;
        const char* title;
    } cases[] = {{"Docs@10.1.2.3", "Docs"}, {"Notes", "Notes"}, {"a@b", "a@b"}};
    for (const auto& c : cases) {
        // The row is taken by index because its text changes with each round.
        Rename(Tree()->topLevelItem(0), c.typed);
        EXPECT_EQ(RecordOf(Tree()->topLevelItem(0)).title, c.title) << c.typed;
        EXPECT_EQ(ItemTexts(), QStringList{QString(c.title) + "@10.1.2.3"}) << c.typed;
        // The detail pane is not refreshed by a rename; it shows the new title after the next
        // Open.
        EXPECT_EQ(Child<QLineEdit>("m_editRemoteTitle")->text(), "Team") << "shown as loaded";
    }
    Save();
    Open();
    EXPECT_EQ(ItemTexts(), QStringList{"a@b@10.1.2.3"});
    EXPECT_EQ(Child<QLineEdit>("m_editRemoteTitle")->text(), "a@b");
}

TEST_F(LibraryManagerTest, TheDetailPaneShowsTheFileAndLoadingWritesNothing) {
    const QString x = Folder("x");
    // Four folders give two rows: the second x repeats the first, the empty one is skipped, and
    // the upper-case path counts as different.
    sxtest::WriteLibraries({Local(51, "Local", {x, x, "", x.toUpper()}, "pw", true),
                            Remote(52, "Far", "far.example", "secret")});
    const QByteArray before = FileText();
    Open();
    Tree()->setCurrentItem(Item("Local"));
    auto* folders = Child<QTreeWidget>("m_treeFolders");
    ASSERT_EQ(folders->topLevelItemCount(), 2) << "a repeated folder shows once";
    EXPECT_EQ(folders->topLevelItem(1)->text(0), x.toUpper()) << "letter case counts";
    EXPECT_TRUE(Child<QCheckBox>("m_checkShare")->isChecked());
    auto* password = Child<QLineEdit>("m_editPassword");
    EXPECT_EQ(password->text(), "pw");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    Tree()->setCurrentItem(Item("Far@far.example"));
    EXPECT_TRUE(Child<QWidget>("m_pageLocal")->isHidden());
    EXPECT_FALSE(Child<QWidget>("m_pageRemote")->isHidden());
    EXPECT_EQ(Child<QLineEdit>("m_editRemoteLink")->text(),
              "serlix://lib?addr=far.example:9923?id=52");
    auto* remotePassword = Child<QLineEdit>("m_editRemotePassword");
    EXPECT_EQ(remotePassword->text(), "secret");
    EXPECT_EQ(remotePassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(remotePassword->isReadOnly());
    // Looked up inside the remote page, so that the click reaches the button of the remote
    // password.
    Child<QWidget>("m_pageRemote")->findChild<QPushButton*>("m_btnShowPassword")->click();
    EXPECT_EQ(remotePassword->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(remotePassword->isReadOnly());
    // Leaving the remote library and coming back reloads the fields; the show state must survive
    // that, and the local password must stay masked.
    Tree()->setCurrentItem(Item("Local"));
    Tree()->setCurrentItem(Item("Far@far.example"));
    EXPECT_FALSE(remotePassword->isReadOnly()) << "the show state stays as the user left it";
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // A second opening shows what the file holds.
    Cancel();
    Open();
    // The selection is carried over the reload: Far was current at Cancel and is current again.
    EXPECT_EQ(Tree()->currentItem(), Item("Far@far.example"));
    EXPECT_EQ(remotePassword->text(), "secret");
    // Nothing was edited, so any difference from the first text would come from loading or
    // selecting. Local is shared but has a password and folders, so no box holds this Save up.
    Save();
    // An element without text reads back as one; tinyxml2 writes it in short form.
    const auto same = [](QString text) {
        // Both sides go through this, so the long and short forms of an empty comment or folder
        // compare equal and only real changes remain.
        return text.replace("<comment></comment>", "<comment/>")
            .replace("<folder></folder>", "<folder/>");
    };
    EXPECT_EQ(same(Readable(FileText())), same(Readable(before)))
        << "loading wrote nothing into the document";
}

TEST_F(LibraryManagerTest, DetailEditsGoIntoTheElementAtOnce) {
    const QString x = Folder("x");
    // x is listed twice around /y: the pane shows two rows for three elements.
    sxtest::WriteLibraries({Local(61, "Lib", {x, "/y", x}, "old")});
    Open();
    QTreeWidgetItem* item = Item("Lib");
    // An icon's cache key changes with its content, so a different key after sharing means that
    // the item got another icon.
    const qint64 booksIcon = item->icon(0).cacheKey();
    Child<QCheckBox>("m_checkShare")->setChecked(true);
    EXPECT_TRUE(RecordOf(item).share);
    EXPECT_NE(item->icon(0).cacheKey(), booksIcon);
    Child<QCheckBox>("m_checkShare")->setChecked(false);
    EXPECT_FALSE(RecordOf(item).share);
    auto* password = Child<QLineEdit>("m_editPassword");
    QStringList stored;
    // Setting the text stands for typing. The element is read after each step without a Save, down
    // to the emptied field.
    for (const QString& typed : {"n", "ne", "new", ""}) {
        password->setText(typed);
        stored << ElementOf(item)->Attribute("password");
        EXPECT_EQ(UnprotectLibraryPassword(stored.last()), typed);
    }
    // Four typed texts must give four stored values; the empty one counts as one of them.
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()).size(), 4);
    EXPECT_FALSE(stored.last().isEmpty()) << "an emptied field stores the empty text protected";
    auto* folders = Child<QTreeWidget>("m_treeFolders");
    // Row 0 stands for both x elements, so one removal must take both and leave only /y.
    folders->topLevelItem(0)->setSelected(true);
    Child<QPushButton>("m_btnRemoveFolder")->click();
    EXPECT_EQ(RecordOf(item).folders, QStringList{"/y"}) << "every equal folder element goes";
}

TEST_F(LibraryManagerTest, DeletingTheLastLibraryHidesTheDetailPane) {
    sxtest::WriteLibraries({Local(71, "Only", {"/only"})});
    Open();
    EXPECT_FALSE(Detail()->isHidden());
    // A No must leave the library in place; the same button with a Yes then removes it. Both
    // questions are recorded, hence the two boxes below.
    OnBox(ModalDriver::ClickButton(QMessageBox::No));
    Child<QPushButton>("m_btnRemoveLibrary")->click();
    EXPECT_EQ(ItemTexts(), QStringList{"Only"});
    OnBox(ModalDriver::ClickButton(QMessageBox::Yes));
    Child<QPushButton>("m_btnRemoveLibrary")->click();
    ASSERT_EQ(Boxes().size(), 2);
    EXPECT_EQ(Boxes().last().text, QStringLiteral("您确定要删除资料库\"Only\"吗？"));
    EXPECT_EQ(Boxes().last().textIds, QStringList{"1049"});
    EXPECT_TRUE(ItemTexts().isEmpty());
    EXPECT_TRUE(Detail()->isHidden());
    OnBox(nullptr);
    // A new library becomes the selected one, which has to bring back the pane hidden by the empty
    // list.
    AddLocal("Again");
    EXPECT_FALSE(Detail()->isHidden());
}

TEST_F(LibraryManagerTest, ADamagedFileIsKeptAsideAndTheUserToldOnce) {
    // The text breaks off inside an attribute value, so it cannot be parsed as XML.
    const QByteArray damaged = "<?xml version=\"1.0\"?><libraries><library id=\"9\" title=\"Cut";
    ASSERT_TRUE(sxtest::WriteFile(LibraryFilePath(), damaged));
    Open();
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first().textIds, QStringList({"1049", "1483"}));
    const QDir folder = QFileInfo(LibraryFilePath()).dir();
    const QStringList kept = folder.entryList({"library.xml.broken-*"});
    // SetUp removed copies left by earlier tests, so exactly one can be here, and it must hold the
    // damaged bytes unchanged.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(sxtest::ReadFile(folder.filePath(kept.first())), damaged);
    EXPECT_EQ(FileText(), QByteArray(kEmptyList));
    EXPECT_TRUE(ItemTexts().isEmpty());
    Cancel();
    // The damaged file was replaced by an empty list, so this load succeeds and the number of
    // boxes stays at one.
    Open();
    EXPECT_EQ(Boxes().size(), 1);
}

}  // namespace

namespace {

// The manager is kept between openings: its rows and buttons follow a switch of
// style and stand out from what they are drawn on.
TEST_F(LibraryManagerTest, ItsIconsStandOutInBothStylesAfterASwitch) {
    sxtest::WriteLibraries({Local(81, "Papers", {Folder("papers")}, "pw", true),
                            Local(82, "Music", {Folder("music")}),
                            Remote(1714738059, "Team", "192.168.1.20", "secret")});
    // Dark, light and dark again takes the same dialog through a switch in both directions; icons
    // kept from the previous style would show up as low contrast.
    for (const int style : {ThemeDark, ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        Open();
        Tree()->setCurrentItem(Item("Papers"));
        // Measured anew in each round because the ground changes with the style. Row icons are
        // compared with the list's viewport, button icons with the dialog's face.
        const QColor rows = sxtest::FaceColour(Tree()->viewport());
        const QColor face = sxtest::FaceColour(m_dialog.get());  // the flat buttons' ground
        for (const char* text : {"Papers", "Music", "Team@192.168.1.20"}) {
            EXPECT_GE(sxtest::IconContrast(Item(text)->icon(0), rows), 3.0)
                << text << " style " << style;
        }
        for (const char* name : {"m_btnRemoveLibrary", "m_btnRemoveFolder", "m_btnShowPassword"}) {
            auto* button = Child<QPushButton>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(sxtest::IconContrast(button->icon(), face), 3.0)
                << name << " style " << style;
        }
    }
    // The theme belongs to a shared instance and not to the fixture, so it is reset here for the
    // tests that follow.
    CTheme::Instance()->SetTheme(ThemeNone);
}

TEST_F(LibraryManagerTest, ScreenshotsOfASharedLocalLibraryAndARemoteOne) {
    sxtest::WriteLibraries({Local(81, "Papers", {Folder("papers"), Folder("reports")}, "pw", true),
                            Local(82, "Music", {Folder("music")}),
                            Remote(1714738059, "Team", "192.168.1.20", "secret")});
    for (const int style : {ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        // The style is part of the picture's name, so the second round does not overwrite the
        // first.
        const QString suffix = style == ThemeDark ? "-dark" : "-light";
        Open();
        // A fixed size keeps the pictures of both styles comparable.
        m_dialog->resize(750, 450);
        Tree()->setCurrentItem(Item("Papers"));
        EXPECT_FALSE(
            sxtest::SaveScreenshot(m_dialog.get(), "libraries", "manager-shared-local" + suffix)
                .isNull());
        // Selecting the remote library switches the pane to its remote page, so the second picture
        // shows the other half of the dialog.
        Tree()->setCurrentItem(Item("Team@192.168.1.20"));
        EXPECT_FALSE(sxtest::SaveScreenshot(m_dialog.get(), "libraries", "manager-remote" + suffix)
                         .isNull());
    }
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
