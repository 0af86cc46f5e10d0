// The library manager; see the header.
#include "librarymgr/LibraryManagerDialog.h"

#include <tinyxml2.h>

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "filetypes/ListTexts.h"
#include "library/LibraryFile.h"
#include "librarymgr/LibraryDetail.h"
#include "librarymgr/LibraryList.h"
#include "librarymgr/LibraryLook.h"
#include "thread/WorkerThread.h"

// Edits a parsed library document through two panes and writes it back to disk. The list pane owns
// the selection: a new current item sends its element's address through msgNewLib to the detail
// pane, while title and sharing changes travel back through signals so that the other pane
// follows. Those addresses point into m_pDocument, so each load must hand the new root to the list
// before an address is used again. Saving runs two checks and then the write, and the first step
// that fails leaves the dialog open.
CLibraryManagerDialog::CLibraryManagerDialog(QWidget* parent)
    : QDialog(parent, kLibraryDialogFlags),
      m_qstrPath(LibraryFilePath()),
      m_pDocument(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {
    // Must come first: the list, the detail pane and the buttons are null until it has run, and
    // the connections below use them.
    BuildLayout();
    connect(m_btnSave, &QPushButton::clicked, this, &CLibraryManagerDialog::onSave);
    connect(m_btnCancel, &QPushButton::clicked, this, &CLibraryManagerDialog::onCancel);
    connect(m_pList, &CLibraryList::msgNewLib, this, [this](qlonglong element) {
        m_pDetail->show();
        m_pDetail->onLoad(element);
    });
    // With no library left, the pane gets 0 instead of an address, so it isn't left on the element
    // of a deleted library while hidden.
    connect(m_pList, &CLibraryList::msgLibCount, this, [this](int count) {
        if (count == 0) {
            m_pDetail->onLoad(0);
        }
        m_pDetail->setVisible(count != 0);
    });
    connect(m_pList, &CLibraryList::msgLibTitleChange, m_pDetail, &CLibraryDetail::onTitleChange);
    connect(m_pDetail, &CLibraryDetail::msgShareLib, this, &CLibraryManagerDialog::onShareLib);
}

// Defined here because the header only forward-declares XMLDocument, and unique_ptr needs the
// complete type to delete it.
CLibraryManagerDialog::~CLibraryManagerDialog() = default;

void CLibraryManagerDialog::BuildLayout() {
    setWindowTitle(QStringLiteral("资料库管理"));
    resize(750, 450);
    m_pList = new CLibraryList(this);
    m_pDetail = new CLibraryDetail(this);
    m_splitter = new QSplitter(this);
    m_splitter->setContentsMargins(2, 0, 2, 0);
    m_splitter->addWidget(m_pList);
    m_splitter->addWidget(m_pDetail);
    // The indexes follow the order of the addWidget calls above: 0 is the list and 1 the details.
    m_splitter->setStretchFactor(0, 30);
    m_splitter->setStretchFactor(1, 70);
    m_btnSave = new QPushButton(ListText(1359), this);
    m_btnSave->setObjectName("m_btnSave");
    m_btnCancel = new QPushButton(ListText(1070), this);
    m_btnCancel->setObjectName("m_btnCancel");
    // As the default button that also receives the focus below, Cancel is what Enter presses when
    // the dialog opens, so a stray key doesn't write the file.
    m_btnCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    auto* splitterRow = new QHBoxLayout;
    splitterRow->setContentsMargins(0, 0, 0, 0);
    splitterRow->setSpacing(0);
    splitterRow->addWidget(m_splitter);
    layout->addLayout(splitterRow);
    layout->addLayout(buttons);
    m_btnCancel->setFocus();
}

// The order matters: the list drops its old element addresses right after the document is
// refilled, then the detail pane follows. The messages come last because a message box runs an
// event loop, and by then both panes match the new document. The result is true even after a
// failure, which the user learns from the messages.
bool CLibraryManagerDialog::LoadLibraries() {
    const LibraryLoadResult loaded = LoadLibraryDocument(*m_pDocument, m_qstrPath);
    // Set anew at each load. An ordinary load gives false; any other state gives true if
    // writeError is empty and false if it isn't.
    m_bFileWritten = loaded.state != LibraryLoadResult::Loaded && loaded.writeError.isEmpty();
    m_pList->Reload(m_pDocument->RootElement());
    ShowCurrent();
    TellLoadOutcome(loaded.state, loaded.keptAs, loaded.writeError);
    return true;
}

void CLibraryManagerDialog::ShowCurrent() {
    QTreeWidget* tree = m_pList->Tree();
    QTreeWidgetItem* current = tree->currentItem();
    if (current == nullptr && tree->topLevelItemCount() > 0) {
        tree->setCurrentItem(tree->topLevelItem(0));  // loads it through msgNewLib
    } else {
        // Selecting an item that is already current emits no change, so the pane is loaded
        // directly here; otherwise it would keep an address from the previous document.
        m_pDetail->onLoad(current == nullptr
                              ? 0
                              : current->data(0, CLibraryList::LibraryElementRole).toLongLong());
    }
    m_pDetail->setVisible(tree->topLevelItemCount() > 0);
}

// The two tests are independent: a damaged file whose replacement could not be written brings up
// both boxes, the damage first.
void CLibraryManagerDialog::TellLoadOutcome(int state, const QString& keptAs,
                                            const QString& writeError) {
    if (state == LibraryLoadResult::Damaged) {
        QMessageBox::warning(this, ListText(1049), ListText(1483).arg(m_qstrPath, keptAs),
                             QMessageBox::Ok);
    }
    if (!writeError.isEmpty()) {
        QMessageBox::critical(this, ListText(1049), ListText(1482).arg(m_qstrPath, writeError),
                              QMessageBox::Ok);
    }
}

// Only the icon is refreshed here; the document isn't touched.
void CLibraryManagerDialog::onShareLib(int id, bool share) {
    // The shown library is the current item's; its id may repeat in the list.
    QTreeWidgetItem* item = m_pList->Tree()->currentItem();
    // The current item wins if its id matches. With two items of id 5 and the second one current,
    // a search by id alone would change the icon of the first.
    if (item == nullptr || item->data(0, CLibraryList::LibraryIdRole).toUInt() != uint(id)) {
        item = m_pList->ItemOfId(uint(id));
    }
    if (item != nullptr) {
        item->setIcon(0, CLibraryList::ItemIcon(false, share));
    }
}

// Escape and the window's close button also end up here. Ignoring them during a write keeps the
// dialog open until WriteFile, still waiting in its local loop, has returned.
void CLibraryManagerDialog::reject() {
    if (!m_bWriting) {
        QDialog::reject();
    }
}

void CLibraryManagerDialog::onCancel() {
    reject();
}

// The checks run left to right and stop at the first failure, so the file is untouched until both
// have passed.
void CLibraryManagerDialog::onSave() {
    if (!CheckFolders() || !ConfirmOpenShares() || !WriteFile()) {
        return;
    }
    accept();
}

// The first local library without folders becomes current and is named; false
// then. Only listed libraries count: the user could not mend another element.
bool CLibraryManagerDialog::CheckFolders() {
    for (tinyxml2::XMLElement* element :
         CLibraryList::LibraryElements(m_pDocument->RootElement())) {
        LibraryInfo info;
        ReadLibraryElement(info, element);
        // Remote libraries pass without folders. Given a remote library, a local one with two
        // folders and a local one with none, the third is reported.
        if (info.remote || !info.folders.isEmpty()) {
            continue;
        }
        // Selected before the box opens, so the library named in the message is already the one
        // shown in the dialog.
        m_pList->SelectElement(element);
        QMessageBox::warning(
            this, QStringLiteral("警告"),
            QStringLiteral("资料库%1包含的资料为空，请为该资料库添加目录。").arg(info.title),
            QMessageBox::Ok);
        return false;
    }
    return true;
}

// Every shared local library without a password is opened to other machines only
// when the user says so.
bool CLibraryManagerDialog::ConfirmOpenShares() {
    for (tinyxml2::XMLElement* element :
         CLibraryList::LibraryElements(m_pDocument->RootElement())) {
        LibraryInfo info;
        ReadLibraryElement(info, element);
        // The test is on the unprotected text, not on the stored form of the password.
        if (info.remote || !info.share || !UnprotectLibraryPassword(info.password).isEmpty()) {
            continue;
        }
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, ListText(1049), ListText(1480).arg(info.title),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Closing the box counts as No. One refusal abandons the whole save, and earlier Yes
        // answers aren't kept: the next Save asks about each such library again.
        if (answer != QMessageBox::Yes) {
            m_pList->SelectElement(element);
            return false;
        }
    }
    return true;
}

bool CLibraryManagerDialog::WriteFile() {
    // Set before the wait begins, because events are still delivered during it and reject reads
    // this flag.
    m_bWriting = true;
    setEnabled(false);
    bool written = false;
    QString error;
    const tinyxml2::XMLDocument& document = *m_pDocument;
    const QString path = m_qstrPath;
    // The job captures locals by reference, so it depends on the constructor returning only when
    // the work is done. The thread object deletes itself; no pointer is kept.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&] { written = SaveLibraryDocument(document, path, &error); });
    setEnabled(true);
    m_bWriting = false;
    if (!written) {
        QMessageBox::critical(this, ListText(1049), ListText(1482).arg(m_qstrPath, error),
                              QMessageBox::Ok);
        return false;
    }
    // Reached only after a successful write. A failure leaves the flag as it was, so a file
    // already written at opening still counts.
    m_bFileWritten = true;
    return true;
}
