// The library manager's detail pane; see the header.
#include "librarymgr/LibraryDetail.h"

#include <tinyxml2.h>

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "desktop/FolderChooser.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"
#include "librarymgr/LibraryLook.h"
#include "librarymgr/PasswordToggle.h"
#include "system/GuiSystemUtil.h"

namespace {

constexpr char kFolderButtonStyle[] =
    "QPushButton { background-color: transparent; border: 0px; text-align: center;}";

QPushButton* NewFolderButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(22, 22);
    button->setStyleSheet(kFolderButtonStyle);
    return button;
}

}  // namespace

// The Qt::Widget flag makes this QDialog an embedded child instead of a window of its own. Both
// pages are built once and live as long as the pane; onLoad shows the one that suits the library.
// Until the first load the local page is visible and m_pElement is null, so edits reach no
// document.
CLibraryDetail::CLibraryDetail(QWidget* parent) : QDialog(parent, Qt::Widget) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildLocalPage(), 1);
    layout->addWidget(BuildRemotePage());
    layout->addStretch();
    m_pageRemote->hide();
}

QLineEdit* CLibraryDetail::NewField(QWidget* parent, bool readOnly) {
    auto* field = new QLineEdit(parent);
    field->setStyleSheet(kLibraryFieldStyle);
    field->setReadOnly(readOnly);
    return field;
}

QWidget* CLibraryDetail::BuildLocalPage() {
    m_pageLocal = new QWidget(this);
    m_pageLocal->setObjectName("m_pageLocal");
    auto* layout = new QVBoxLayout(m_pageLocal);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildFolderTab(m_pageLocal));
    m_checkShare = new QCheckBox(QStringLiteral("允许远程搜索"), m_pageLocal);
    m_checkShare->setObjectName("m_checkShare");
    layout->addWidget(m_checkShare);
    m_checkAllowDownload = new QCheckBox(m_pageLocal);
    m_checkAllowDownload->hide();
    layout->addWidget(BuildShareGroup(m_pageLocal));
    connect(m_checkShare, &QCheckBox::stateChanged, this, &CLibraryDetail::onShareChanged);
    connect(m_checkAllowDownload, &QCheckBox::stateChanged, this,
            &CLibraryDetail::onAllowDownloadChanged);
    return m_pageLocal;
}

QWidget* CLibraryDetail::BuildFolderTab(QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    m_treeFolders = new QTreeWidget(tabs);
    m_treeFolders->setObjectName("m_treeFolders");
    m_treeFolders->setHeaderHidden(true);
    m_treeFolders->setFrameShape(QFrame::NoFrame);
    m_treeFolders->setContentsMargins(0, 0, 0, 0);
    m_treeFolders->setIndentation(1);
    m_treeFolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabs->addTab(m_treeFolders, ListText(1066));
    auto* corner = new QWidget(tabs);
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    QPushButton* add = NewFolderButton(corner, "m_btnAddFolder");
    add->setIcon(QIcon(QStringLiteral(":/ICO/Resources/add.svg")));
    QPushButton* remove = NewFolderButton(corner, "m_btnRemoveFolder");
    CTheme::Bind(remove, RemoveEntry);
    row->addWidget(add);
    row->addWidget(remove);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    connect(add, &QPushButton::clicked, this, &CLibraryDetail::onAdd);
    connect(remove, &QPushButton::clicked, this, &CLibraryDetail::onRemove);
    return tabs;
}

QWidget* CLibraryDetail::BuildShareGroup(QWidget* parent) {
    m_groupShare = new QGroupBox(parent);
    m_groupShare->setObjectName("m_groupShare");
    // Disabled to match the unchecked share box; from here on LoadLocal, Clear and onShareChanged
    // keep the two in step.
    m_groupShare->setEnabled(false);
    m_editLink = NewField(m_groupShare, true);
    m_editLink->setObjectName("m_editLink");
    m_editPassword = NewField(m_groupShare, false);
    m_editPassword->setObjectName("m_editPassword");
    m_pPasswordToggle =
        new CPasswordToggle(m_editPassword, CPasswordToggle::AlwaysEditable, m_groupShare);
    auto* form = new QFormLayout(m_groupShare);
    form->addRow(QStringLiteral("远程地址:"), m_editLink);
    form->addRow(QStringLiteral("搜索密码:"), m_pPasswordToggle->MakeRow(m_groupShare));
    // The remote page's password field is connected to the same slot. That works because
    // m_pElement is the library on show, and the field of the hidden page changes only inside
    // onLoad, where its signals are blocked.
    connect(m_editPassword, &QLineEdit::textChanged, this, &CLibraryDetail::onPasswordEdited);
    return m_groupShare;
}

QWidget* CLibraryDetail::BuildRemotePage() {
    m_pageRemote = new QGroupBox(this);
    m_pageRemote->setObjectName("m_pageRemote");
    // Its few rows keep to the top; the local page's folder tree takes the height.
    m_pageRemote->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_editRemoteTitle = NewField(m_pageRemote, true);
    m_editRemoteTitle->setObjectName("m_editRemoteTitle");
    m_editRemoteLink = NewField(m_pageRemote, true);
    m_editRemoteLink->setObjectName("m_editRemoteLink");
    m_editRemotePassword = NewField(m_pageRemote, true);
    m_editRemotePassword->setObjectName("m_editRemotePassword");
    m_pRemotePasswordToggle = new CPasswordToggle(
        m_editRemotePassword, CPasswordToggle::ReadOnlyWhileHidden, m_pageRemote);
    auto* form = new QFormLayout(m_pageRemote);
    form->addRow(QStringLiteral("资 料 库:"), m_editRemoteTitle);
    form->addRow(QStringLiteral("远程地址:"), m_editRemoteLink);
    form->addRow(QStringLiteral("搜索密码:"), m_pRemotePasswordToggle->MakeRow(m_pageRemote));
    connect(m_editRemotePassword, &QLineEdit::textChanged, this, &CLibraryDetail::onPasswordEdited);
    return m_pageRemote;
}

// Empties the pane, then fills the page that fits the library. The element stays owned by its
// document and must outlive its use here, since later edits write through m_pElement. An address
// of 0 leaves the fields empty and the edit slots without an element to write to.
void CLibraryDetail::onLoad(qlonglong xmlNode) {
    // Blocks the pane's own signals as well, so no msgShareLib can go out during a load.
    const QSignalBlocker paneBlocker(this);
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    // Without these blockers, Clear() would run the edit slots while m_pElement still points at
    // the previous library, and would overwrite its share state and password with empty values.
    // The blockers last until the function returns, so they cover LoadLocal and LoadRemote too.
    for (QObject* control : std::initializer_list<QObject*>{
             m_treeFolders, m_checkShare, m_checkAllowDownload, m_editLink, m_editPassword,
             m_editRemoteTitle, m_editRemoteLink, m_editRemotePassword}) {
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    }
    Clear();
    m_pElement = reinterpret_cast<tinyxml2::XMLElement*>(xmlNode);
    if (m_pElement == nullptr) {
        return;
    }
    ReadLibraryElement(m_info, m_pElement);
    m_pageLocal->setVisible(!m_info.remote);
    m_pageRemote->setVisible(m_info.remote);
    if (m_info.remote) {
        LoadRemote();
    } else {
        LoadLocal();
    }
}

void CLibraryDetail::Clear() {
    m_treeFolders->clear();
    m_qslFolders.clear();
    m_checkShare->setChecked(false);
    m_checkAllowDownload->setChecked(false);
    m_groupShare->setEnabled(false);
    for (QLineEdit* field :
         {m_editLink, m_editPassword, m_editRemoteTitle, m_editRemoteLink, m_editRemotePassword}) {
        field->clear();
    }
}

void CLibraryDetail::LoadRemote() {
    m_editRemoteTitle->setText(m_info.title);
    m_editRemoteLink->setText(ShareLink(m_info.ip, int(m_info.port), m_info.id));
    m_editRemotePassword->setText(UnprotectLibraryPassword(m_info.password));
}

void CLibraryDetail::LoadLocal() {
    for (const QString& folder : m_info.folders) {
        // Empty and repeated folders are left out of the view but stay in the document: "D:\A",
        // "", "D:\A" shows a single row.
        if (!folder.isEmpty() && !m_qslFolders.contains(folder)) {
            AddShownFolder(folder);
        }
    }
    m_checkShare->setChecked(m_info.share);
    // Set directly, because the check box's signal is blocked during a load and onShareChanged
    // does not run.
    m_groupShare->setEnabled(m_info.share);
    m_checkAllowDownload->setChecked(m_info.allowDownload);
    // The link is not stored; it is composed at each load from this machine's current address and
    // the fixed server port, and it leaves the password out.
    m_editLink->setText(ShareLink(GetLocalIp(), kShareLinkPort, m_info.id));
    m_editPassword->setText(UnprotectLibraryPassword(m_info.password));
}

// Adds to the list and the tree together; m_qslFolders is what the duplicate checks look at, so a
// row added without it could appear twice. The document is left to the caller.
void CLibraryDetail::AddShownFolder(const QString& folder) {
    m_qslFolders << folder;
    auto* item = new QTreeWidgetItem(m_treeFolders, QStringList{folder});
    item->setIcon(0, GetFileIcon(folder));
}

// Changes only the pane's copy. CLibraryList::onRename has already written the title attribute
// when it emits msgLibTitleChange.
void CLibraryDetail::onTitleChange(QString qstrTitle) {
    m_info.title = qstrTitle;
}

void CLibraryDetail::onAdd() {
    // Separators are converted before the duplicate check, so that on Windows "D:/Docs" is
    // compared, shown and stored as "D:\Docs".
    const QString folder = QDir::toNativeSeparators(UtilGui::GetExistingDirectory(
        this, ListText(1071), QStringLiteral("/"), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty() || m_qslFolders.contains(folder)) {
        return;
    }
    AddShownFolder(folder);
    if (m_pElement != nullptr) {
        // SetText copies the characters, so the temporary UTF-8 buffer may go at the end of the
        // statement.
        m_pElement->InsertNewChildElement("folder")->SetText(folder.toUtf8().constData());
    }
}

void CLibraryDetail::onRemove() {
    // selectedItems() returns a list of its own, so items can be deleted while it is walked.
    for (QTreeWidgetItem* item : m_treeFolders->selectedItems()) {
        // Copied before the item is deleted, because the search through the document below still
        // needs it.
        const QString folder = item->text(0);
        m_qslFolders.removeAll(folder);
        delete item;
        if (m_pElement == nullptr) {
            continue;
        }
        // Removes every matching folder element, not just the first: a repeat that LoadLocal hid
        // would otherwise show up again at the next load.
        for (tinyxml2::XMLElement* child = m_pElement->FirstChildElement("folder");
             child != nullptr;) {
            // Fetched first, because DeleteChild frees the element and its sibling link with it.
            tinyxml2::XMLElement* next = child->NextSiblingElement("folder");
            // GetText() is null for an element without text, which is treated as an empty path.
            if (QString::fromUtf8(child->GetText() == nullptr ? "" : child->GetText()) == folder) {
                m_pElement->DeleteChild(child);
            }
            child = next;
        }
    }
}

void CLibraryDetail::onShareChanged(int state) {
    const bool share = state == Qt::Checked;
    m_groupShare->setEnabled(share);
    if (m_pElement != nullptr) {
        m_pElement->SetAttribute("share", share);
    }
    // Sent after the attribute is set, so a receiver that looks at the document finds the new
    // state.
    emit msgShareLib(int(m_info.id), share);
}

void CLibraryDetail::onAllowDownloadChanged(int state) {
    if (m_pElement != nullptr) {
        m_pElement->SetAttribute("allowDownload", state == Qt::Checked);
    }
}

// Runs at every change of the text, not at the end of editing, so the element holds the protected
// form of exactly what the field contains. SetAttribute copies the value, so the temporary buffers
// need not last.
void CLibraryDetail::onPasswordEdited(const QString& password) {
    if (m_pElement != nullptr) {
        m_pElement->SetAttribute("password", ProtectLibraryPassword(password).toUtf8().constData());
    }
}
