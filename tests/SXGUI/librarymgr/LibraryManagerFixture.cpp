// The library manager's test fixture; see the header.
#include "LibraryManagerFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"
#include "library/LibraryFile.h"
#include "librarymgr/AddRemoteLibraryDialog.h"
#include "librarymgr/LibraryDetail.h"
#include "librarymgr/LibraryList.h"
#include "librarymgr/LibraryManagerDialog.h"

namespace sxtest {

namespace {

// Drives the manager dialog through its own widgets, so that a test reads as a series of user
// actions. SetUp puts the language pack in place, clears the old library files and installs a
// ModalDriver that passes boxes to m_onBox. Open then makes m_dialog once and reloads it on later
// calls; the getters and commands dereference m_dialog, so Open has to come first. Results are
// read either from the XML element an item carries, which shows unsaved edits, or from the file on
// disk.
bool UseLanguagePack() {
    // An instance left by an earlier test is reused; a pack is written only when there is none.
    if (CLanguage::Instance() != nullptr) {
        return true;
    }
    const QString folder = MakeTempDir(QStringLiteral("language"));
    // The order matters: the pack must be in the folder before CreateInstance is pointed at it,
    // and a failed write skips the creation and fails SetUp.
    return WriteTestLanguagePack(folder) &&
           CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder);
}

// Qt item views parent their in-place editor to the viewport. A closed editor can linger there
// hidden until its deferred deletion, hence the visibility test. Returns nullptr when no edit is
// open.
QLineEdit* OpenEditor(QTreeWidget* tree) {
    for (QLineEdit* editor : tree->viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

}  // namespace

void LibraryManagerTest::SetUp() {
    ASSERT_TRUE(UseLanguagePack());
    const QDir privateDir = QFileInfo(LibraryFilePath()).dir();
    // The trailing wildcard also catches the copies kept of damaged files, and Dirs catches a
    // folder that a test put in the file's place.
    for (const QString& name : privateDir.entryList({"library.xml*"}, QDir::Files | QDir::Dirs)) {
        // QFile::remove cannot delete a directory, so a folder of that name is removed with its
        // contents.
        QFileInfo(privateDir.filePath(name)).isDir()
            ? QDir(privateDir.filePath(name)).removeRecursively()
            : QFile::remove(privateDir.filePath(name));
    }
    // m_onBox is looked up when a box appears, not when the driver is made, so OnBox takes effect
    // in the middle of a test without a new driver.
    m_driver = std::make_unique<ModalDriver>([this](QWidget* box) {
        if (m_onBox) {
            m_onBox(box);
        } else {
            ModalDriver::Accept(box);
        }
    });
}

// The dialog is destroyed first, while the driver that answers its boxes still exists.
void LibraryManagerTest::TearDown() {
    m_dialog.reset();
    m_driver.reset();
}

// The same dialog serves the whole test: a later call only reloads the file into it, which is how
// cases check reopening. It uses show rather than exec, so control comes back to the test at once,
// and pending events are handled before anything is inspected.
CLibraryManagerDialog& LibraryManagerTest::Open() {
    if (m_dialog == nullptr) {
        m_dialog = std::make_unique<CLibraryManagerDialog>();
    }
    m_dialog->LoadLibraries();
    m_dialog->show();
    QApplication::processEvents();
    return *m_dialog;
}

CLibraryList* LibraryManagerTest::List() const {
    return m_dialog->findChild<CLibraryList*>();
}

CLibraryDetail* LibraryManagerTest::Detail() const {
    return m_dialog->findChild<CLibraryDetail*>();
}

QTreeWidget* LibraryManagerTest::Tree() const {
    return m_dialog->findChild<QTreeWidget*>("m_treeLibrary");
}

// Column 0 of the top-level rows, in the order displayed, so comparing with a list also checks the
// order.
QStringList LibraryManagerTest::ItemTexts() const {
    QStringList texts;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
        texts << Tree()->topLevelItem(i)->text(0);
    }
    return texts;
}

QTreeWidgetItem* LibraryManagerTest::Item(const QString& text) const {
    const QList<QTreeWidgetItem*> found = Tree()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The item keeps the element's address as an integer. The element belongs to the document loaded
// by the last Open, so fetch it again after a reload instead of keeping the pointer.
tinyxml2::XMLElement* LibraryManagerTest::ElementOf(const QTreeWidgetItem* item) {
    return reinterpret_cast<tinyxml2::XMLElement*>(
        item->data(0, CLibraryList::LibraryElementRole).toLongLong());
}

LibraryInfo LibraryManagerTest::RecordOf(const QTreeWidgetItem* item) {
    LibraryInfo info;
    ReadLibraryElement(info, ElementOf(item));
    return info;
}

void LibraryManagerTest::AddLocal(const QString& title) {
    auto* add = m_dialog->findChild<QToolButton*>("m_btnAddLibrary");
    ASSERT_NE(add, nullptr);
    // The entry is taken by position, and the text check below catches a reordered menu. An ASSERT
    // here ends only this helper; the calling test goes on.
    QAction* local = add->menu()->actions().value(0);
    ASSERT_EQ(local->text(), QStringLiteral("新建本地资料库"));
    local->trigger();
    QLineEdit* editor = OpenEditor(Tree());
    ASSERT_NE(editor, nullptr) << "a new library is renamed in place at once";
    editor->setText(title);
    // The delegate commits on Return through a queued call, so the new title reaches the item only
    // once the events below are processed.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void LibraryManagerTest::Rename(QTreeWidgetItem* item, const QString& text) {
    ASSERT_NE(item, nullptr);
    // editItem opens no editor on an item without this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    Tree()->setCurrentItem(item);
    Tree()->editItem(item, 0);
    QLineEdit* editor = OpenEditor(Tree());
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void LibraryManagerTest::AddFolder(const QString& folder) {
    // The caller's answer is put aside and restored below, so a folder can be added while a test
    // has its own answer set.
    auto previous = m_onBox;
    OnBox([folder](QWidget* box) {
        auto* chooser = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(chooser, nullptr);
        chooser->setDirectory(folder);
        ModalDriver::Accept(chooser);
    });
    // The chooser is modal: click returns after it was answered, which makes it right to restore
    // the old answer on the next line.
    Child<QPushButton>("m_btnAddFolder")->click();
    m_onBox = previous;
}

void LibraryManagerTest::Save() {
    Child<QPushButton>("m_btnSave")->click();
}

void LibraryManagerTest::Cancel() {
    Child<QPushButton>("m_btnCancel")->click();
}

void LibraryManagerTest::AddRemote(const std::function<void(CAddRemoteLibraryDialog*)>& fill,
                                   const std::function<void(QWidget*)>& then) {
    // The flag lives in the stored lambda, hence mutable. The first add-remote dialog goes to
    // fill; whatever appears later goes to then, even if it is that dialog seen again after a
    // message box was closed over it.
    OnBox([fill, then, first = true](QWidget* box) mutable {
        auto* dialog = qobject_cast<CAddRemoteLibraryDialog*>(box);
        if (dialog != nullptr && first) {
            first = false;
            fill(dialog);
            return;
        }
        then(box);
    });
    auto* add = Child<QToolButton>("m_btnAddLibrary");
    QAction* remote = add->menu()->actions().value(1);
    ASSERT_EQ(remote->text(), QStringLiteral("新建远程资料库"));
    remote->trigger();
    // Back to plain accepting; unlike AddFolder, an answer set before the call is not restored.
    OnBox(nullptr);
}

// The strings are captured by value, since the returned function runs later than this call. The
// timer is bound to the dialog, so the click is dropped if the dialog is gone by then.
std::function<void(CAddRemoteLibraryDialog*)> AddRemoteTyping(const QString& link,
                                                              const QString& password) {
    return [link, password](CAddRemoteLibraryDialog* dialog) {
        dialog->findChild<QLineEdit*>("m_editLink")->setText(link);
        dialog->findChild<QLineEdit*>("m_editPassword")->setText(password);
        // Clicked from a timer of its own: the driver's timer does not fire again
        // while its own answer runs, and Ok may open a box to be answered.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    };
}

// Records pile up over the whole test, so a case that loops compares with a count taken before its
// action.
QList<ModalRecord> LibraryManagerTest::Boxes() const {
    QList<ModalRecord> boxes;
    for (const ModalRecord& record : m_driver->Records()) {
        if (record.className != "QFileDialog") {
            boxes << record;
        }
    }
    return boxes;
}

QByteArray LibraryManagerTest::FileText() {
    return ReadFile(LibraryFilePath());
}

// A replaced value stands in brackets instead of quotes and no longer matches, so the loop moves
// on to the next one and ends. An empty password="" stays as it is, because the pattern wants at
// least one hex digit.
QString LibraryManagerTest::Readable(const QByteArray& text, uint id) {
    QString readable = QString::fromUtf8(text);
    static const QRegularExpression password(QStringLiteral("password=\"([0-9A-F]+)\""));
    QRegularExpressionMatch match;
    while ((match = password.match(readable)).hasMatch()) {
        readable.replace(
            match.capturedStart(), match.capturedLength(),
            QStringLiteral("password=[%1]").arg(UnprotectLibraryPassword(match.captured(1))));
    }
    // Zero means leave the ids alone. With 7, id="7" becomes id="ID", which lets a generated id be
    // compared with fixed text.
    if (id != 0) {
        readable.replace(QStringLiteral("id=\"%1\"").arg(id), QStringLiteral("id=\"ID\""));
    }
    return readable;
}

// The list is taken by value, so the caller's records keep their plain passwords. An empty
// password is stored empty, not as protected empty text.
void WriteLibraries(QList<LibraryInfo> records) {
    for (LibraryInfo& info : records) {
        if (!info.password.isEmpty()) {
            info.password = ProtectLibraryPassword(info.password);
        }
    }
    ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), records));
}

}  // namespace sxtest
