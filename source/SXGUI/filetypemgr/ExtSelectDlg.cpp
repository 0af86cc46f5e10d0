// The extension chooser (see ExtSelectDlg.h).
#include "filetypemgr/ExtSelectDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QToolButton>

#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "settings/SettingAccess.h"

namespace {

// Lowers the busy counter when the lookup ends, also through an exception.
class BusyScope {
public:
    // Holds a reference to the counter, so the counter must outlive the scope. Counting up and
    // down, instead of setting a flag, keeps the dialog busy until the last of several overlapping
    // scopes has ended.
    explicit BusyScope(QAtomicInt& counter) : m_counter(counter) { m_counter.ref(); }
    ~BusyScope() { m_counter.deref(); }

private:
    QAtomicInt& m_counter;
};

QString DisplayText(const QString& ext) {
    // Both values go into one arg call, so a "%2" inside a type name is not replaced by the
    // extension. The name "Text" and the extension "txt" give "Text (txt)".
    return QStringLiteral("%1 (%2)").arg(GetExtTypeName(ext), ext);
}

}  // namespace

CExtSelectDlg::CExtSelectDlg(QWidget* parent) : QDialog(parent), m_nBusy(0) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(650, 450);
    // Created before the filter field, whose placeholder shows this shortcut's key.
    m_pFilterShortcut =
        new QShortcut(QKeySequence(QStringLiteral("Ctrl+F"), QKeySequence::NativeText), this,
                      nullptr, nullptr, Qt::WindowShortcut);
    m_editFilter = new QLineEdit(this);
    m_editFilter->setObjectName(QStringLiteral("filter"));
    m_editFilter->setPlaceholderText(
        tr("Filter (%1)").arg(m_pFilterShortcut->key().toString(QKeySequence::PortableText)));
    m_listAvailable = new QListWidget(this);
    m_listAvailable->setObjectName(QStringLiteral("available"));
    m_listSelected = new QListWidget(this);
    m_listSelected->setObjectName(QStringLiteral("selected"));
    for (QListWidget* list : {m_listAvailable, m_listSelected}) {
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    m_btnRight = new QToolButton(this);
    m_btnRight->setObjectName(QStringLiteral("right"));
    CTheme::Bind(m_btnRight, GoForward);
    m_btnLeft = new QToolButton(this);
    m_btnLeft->setObjectName(QStringLiteral("left"));
    CTheme::Bind(m_btnLeft, GoBack);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BuildLayout();
    connect(m_editFilter, &QLineEdit::textChanged, this, &CExtSelectDlg::filter);
    connect(m_btnLeft, &QToolButton::clicked, this, &CExtSelectDlg::moveToLeft);
    connect(m_btnRight, &QToolButton::clicked, this, &CExtSelectDlg::moveToRight);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CExtSelectDlg::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CExtSelectDlg::reject);
    // setFocus has two forms; the empty overload picks the one without arguments, which fits the
    // signal.
    connect(m_pFilterShortcut, &QShortcut::activated, m_editFilter,
            QOverload<>::of(&QWidget::setFocus));
    // The clicked item is not used: the first click has selected it, and moveItem moves the whole
    // selection.
    connect(m_listSelected, &QListWidget::itemDoubleClicked, this,
            [this] { moveItem(m_listSelected, m_listAvailable); });
    connect(m_listAvailable, &QListWidget::itemDoubleClicked, this,
            [this] { moveItem(m_listAvailable, m_listSelected); });
    // The dialog filters its own events. Child widgets receive theirs directly, without passing
    // through eventFilter.
    installEventFilter(this);
}

CExtSelectDlg::~CExtSelectDlg() = default;

void CExtSelectDlg::BuildLayout() {
    auto* availableLabel = new QLabel(ListText(1345), this);
    auto* selectedLabel = new QLabel(ListText(1346), this);
    for (QLabel* label : {availableLabel, selectedLabel}) {
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    // The right list starts beside the filter field and spans rows 1 to 5, the left one spans rows
    // 2 to 5 below it, so both end level above the dialog buttons in row 6.
    auto* grid = new QGridLayout(this);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(selectedLabel, 0, 2);
    grid->addWidget(m_editFilter, 1, 0);
    grid->addWidget(m_listSelected, 1, 2, 5, 1);
    grid->addWidget(m_listAvailable, 2, 0, 4, 1);
    grid->addWidget(m_btnRight, 3, 1);
    grid->addWidget(m_btnLeft, 4, 1);
    grid->addWidget(m_buttons, 6, 0, 1, 3);
}

void CExtSelectDlg::FillAvailable() {
    // Counts the dialog as busy until this method returns, which eventFilter reads on the other
    // thread.
    BusyScope busy(m_nBusy);
    QStringList configured;
    GetFileTypeList(configured, false, false);
    QHash<QString, bool> discovered;
    GetDiscoveredExtensions(discovered);
    for (auto it = discovered.cbegin(); it != discovered.cend(); ++it) {
        // The value tells whether files of this type could be read. The comparison with the
        // configured types is exact, including letter case.
        if (it.value() && !configured.contains(it.key())) {
            m_found.append({it.key(), DisplayText(it.key())});
        }
    }
}

// All rows share one generic icon here; the type's own icon is fetched in moveItem, when a row
// changes sides. Emptying m_found afterwards means a second call adds no row twice.
void CExtSelectDlg::AppendAvailable() {
    const QIcon generic = QFileIconProvider().icon(QFileIconProvider::File);
    for (const auto& [ext, text] : qAsConst(m_found)) {
        auto* row = new QListWidgetItem(generic, text, m_listAvailable);
        // The visible text is only for display, so the bare extension is kept with the item;
        // accept and moveItem read it from there.
        row->setData(Qt::UserRole, ext);
    }
    m_found.clear();
    m_listAvailable->sortItems(Qt::DescendingOrder);
}

void CExtSelectDlg::accept() {
    // This hides the dialog but does not destroy its lists, so they can still be read below. Only
    // this path fills m_qslSelected, which is why a cancelled dialog returns nothing.
    QDialog::accept();
    for (int row = 0; row < m_listSelected->count(); ++row) {
        m_qslSelected.append(m_listSelected->item(row)->data(Qt::UserRole).toString());
    }
}

void CExtSelectDlg::filter(const QString& text) {
    for (int row = 0; row < m_listAvailable->count(); ++row) {
        QListWidgetItem* item = m_listAvailable->item(row);
        // The search covers the type name and the extension, as both are in the text. An empty
        // filter is contained in every text and shows all rows again.
        item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
    }
}

void CExtSelectDlg::moveToRight() {
    moveItem(m_listAvailable, m_listSelected);
}

void CExtSelectDlg::moveToLeft() {
    moveItem(m_listSelected, m_listAvailable);
}

// takeItem hands the item over without deleting it and addItem gives it to the other list, so its
// text and extension move along. The last row moved ends up current, and the target is sorted once
// after the loop.
void CExtSelectDlg::moveItem(QListWidget* from, QListWidget* to) {
    const bool fromBlocked = from->blockSignals(true);
    const bool toBlocked = to->blockSignals(true);
    for (QListWidgetItem* item : from->selectedItems()) {
        from->takeItem(from->row(item));
        item->setIcon(GetExtIcon(item->data(Qt::UserRole).toString()));
        to->addItem(item);
        to->setCurrentItem(item);
    }
    to->sortItems(Qt::DescendingOrder);
    to->blockSignals(toBlocked);
    from->blockSignals(fromBlocked);
}

bool CExtSelectDlg::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Close) {
        return QDialog::eventFilter(object, event);
    }
    // Returning true swallows the event. Resize and Close were let through above, so the window
    // can still be resized and closed during the lookup.
    return m_nBusy.loadAcquire() > 0 || QDialog::eventFilter(object, event);
}
