// The add-bookmark dialog (see the header).
#include "bookmark/BookmarkDialog.h"

#include <tinyxml2.h>

#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "analytics/GAnalytics.h"
#include "bookmark/BookmarkItems.h"
#include "filetypes/EditingTreeWidget.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"

namespace {

// Collects a title, a path, a position and a group, and passes them to m_store when OK is pressed.
// The constructor builds the widgets before connecting them, because BuildLayout sets the button
// pointers the connections use. After that LoadBookmarks fills the tree and SetBookmark the
// fields, while the buttons, the context menu and the Delete key share the same slots. m_groups
// works on the same tree and store as the dialog, so the parent group is asked for only at OK.
// Neither OK nor Cancel acts while m_store reports a save in progress.
constexpr int kTitleText = 1355;
constexpr int kPathText = 1356;
constexpr int kGroupText = 1357;
constexpr int kOkText = 1359;
constexpr int kCancelText = 1070;
constexpr int kErrorTitle = 1012;
constexpr int kNoTitleText = 1361;
constexpr int kIconButtonSize = 22;

QPushButton* IconButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(kIconButtonSize, kIconButtonSize);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; border: 0px; text-align: center;}"));
    return button;
}

}  // namespace

// Members are initialised in the order the class declares them. m_groups is built from m_treeGroup
// and m_store, so it must stay declared after both.
CBookmarkDialog::CBookmarkDialog(QWidget* parent)
    : QDialog(parent),
      m_treeGroup(new CEditingTreeWidget(this)),
      m_store(this),
      m_groups(m_treeGroup, m_store) {
    SetUpBookmarkWindow(this, QStringLiteral("Add Bookmark"),
                        QStringLiteral(":/ICO/Resources/favourite.png"), QSize(580, 350));
    BuildLayout();
    SetupTree();
    connect(m_btnAddGroup, &QPushButton::clicked, this, &CBookmarkDialog::onAddGroup);
    connect(m_btnDelGroup, &QPushButton::clicked, this, &CBookmarkDialog::onDelGroup);
    connect(m_btnOk, &QPushButton::clicked, this, &CBookmarkDialog::onAccepted);
    connect(m_btnCancel, &QPushButton::clicked, this, &CBookmarkDialog::onRejected);
}

CBookmarkDialog::~CBookmarkDialog() = default;

void CBookmarkDialog::BuildLayout() {
    m_editTitle = new QLineEdit(this);
    m_editTitle->setObjectName(QStringLiteral("m_editTitle"));
    m_editPath = new QLineEdit(this);
    m_editPath->setObjectName(QStringLiteral("m_editPath"));
    m_editPath->setReadOnly(true);
    // Holds the position for OK; never shown.
    m_editPos = new QLineEdit(this);
    m_editPos->setReadOnly(true);
    m_editPos->hide();
    m_btnAddGroup = IconButton(this);
    m_btnAddGroup->setIcon(QIcon(QStringLiteral(":/ICO/Resources/add.svg")));
    m_btnDelGroup = IconButton(this);
    CTheme::Bind(m_btnDelGroup, RemoveEntry);
    m_btnOk = new QPushButton(ListText(kOkText), this);
    m_btnCancel = new QPushButton(ListText(kCancelText), this);
    // Enter in a line edit is passed on to the dialog, which clicks its default button, so a title
    // can be confirmed from the keyboard.
    m_btnOk->setDefault(true);
    m_btnOk->setAutoDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_btnAddGroup);
    buttons->addWidget(m_btnDelGroup);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(ListText(kTitleText), this));
    column->addWidget(m_editTitle);
    column->addWidget(new QLabel(ListText(kPathText), this));
    column->addWidget(m_editPath);
    column->addWidget(new QLabel(ListText(kGroupText), this));
    column->addWidget(m_treeGroup);
    column->addLayout(buttons);
    m_btnOk->setFocus();
}

void CBookmarkDialog::SetupTree() {
    m_treeGroup->setObjectName(QStringLiteral("m_treeGroup"));
    m_treeGroup->setColumnCount(1);
    m_treeGroup->setHeaderHidden(true);
    m_treeGroup->setSortingEnabled(false);
    SetUpEditingView(m_treeGroup, this);
    connect(m_treeGroup, &QTreeWidget::customContextMenuRequested, this,
            &CBookmarkDialog::onContextMenu);
    connect(m_treeGroup, &CEditingTreeWidget::editingFinished, this, &CBookmarkDialog::onRename);
}

bool CBookmarkDialog::LoadBookmarks() {
    // Until this returns the tree emits no signals, so refilling it cannot reach onRename and be
    // recorded as an edit.
    const QSignalBlocker blocker(m_treeGroup);
    m_store.Load();
    m_groups.Refresh();
    return true;
}

// The base name keeps inner dots: report.v2.pdf with pattern tax gives "report.v2 [tax]". Both
// values go into one arg call, so a %2 inside a file name is not replaced by the pattern.
void CBookmarkDialog::SetBookmark(const QString& file, int pos, const QString& pattern) {
    m_qstrFile = file;
    m_editTitle->setText(
        QStringLiteral("%1 [%2]").arg(QFileInfo(file).completeBaseName(), pattern));
    m_editPath->setText(file);
    m_editPos->setText(QString::number(pos));
    // With the proposed title selected, typing replaces it at once.
    m_editTitle->setFocus();
    m_editTitle->selectAll();
    GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QStringLiteral("bookmark"));
}

void CBookmarkDialog::onAccepted() {
    // Must come before AddBookmark, so that an OK arriving during a save adds nothing.
    if (m_store.IsSaving()) {
        return;
    }
    if (m_editTitle->text().isEmpty()) {
        QMessageBox::warning(this, ListText(kErrorTitle), ListText(kNoTitleText), QMessageBox::Ok);
        m_editTitle->setFocus();
        return;
    }
    // The position travels as text. A negative one, such as -1, fails the unsigned conversion and
    // is stored as 0, while 12 comes back as 12.
    bool number = false;
    const quint32 pos = m_editPos->text().toUInt(&number);
    tinyxml2::XMLElement* bookmark = m_store.AddBookmark(
        m_groups.CurrentElement(), m_editTitle->text(), number ? pos : 0, m_qstrFile);
    if (m_store.Save()) {
        accept();
        return;
    }
    // Another OK must not add it twice.
    m_store.Withdraw(bookmark);
}

void CBookmarkDialog::onRejected() {
    if (!m_store.IsSaving()) {
        reject();
    }
}

void CBookmarkDialog::onAddGroup() {
    // The document's base name is passed for the new group, and the editable flag lets its text be
    // changed in place.
    m_groups.AddGroup(QFileInfo(m_qstrFile).completeBaseName(),
                      Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
}

void CBookmarkDialog::onDelGroup() {
    m_groups.DeleteCurrent();
}

void CBookmarkDialog::onRename(QTreeWidgetItem* item, int col) {
    // The tree has a single column, so the item alone tells what was renamed.
    Q_UNUSED(col);
    m_store.Rename(item);
}

void CBookmarkDialog::onContextMenu(const QPoint& point) {
    m_groups.ShowMenu(point, {[this] { onAddGroup(); },
                              [this](QTreeWidgetItem* item) { m_groups.StartRename(item); },
                              [this] { onDelGroup(); }});
}

// Delete acts on the row under the mouse pointer, not on the current one. That row is made current
// first because onDelGroup works on the current item. Over empty space nothing is deleted and the
// event takes the normal path.
bool CBookmarkDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool inTree = watched == m_treeGroup || watched == m_treeGroup->viewport();
    if (inTree && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // itemAt expects viewport coordinates, so the screen position of the pointer is converted
        // first.
        const QPoint point = m_treeGroup->viewport()->mapFromGlobal(QCursor::pos());
        if (QTreeWidgetItem* item = m_treeGroup->itemAt(point)) {
            m_treeGroup->setCurrentItem(item);
            onDelGroup();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
