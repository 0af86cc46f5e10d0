// The extension edit dialog (see ExtEditDlg.h).
#include "filetypemgr/ExtEditDlg.h"

#include <QButtonGroup>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/FolderChooser.h"
#include "filetypemgr/RuleDescription.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "system/GuiSystemUtil.h"

namespace {

// Summaries longer than this are shortened in the middle.
constexpr int kSummaryLimit = 32;

}  // namespace

// items must not be empty: the first one supplies the icon and the rule shown for the whole
// selection. changed is kept and written in onOK, so it must stay valid as long as the dialog; it
// is only ever set to true, so the caller has to initialise it.
CExtEditDlg::CExtEditDlg(QWidget* parent, const QList<QTreeWidgetItem*>& items, bool* changed)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_pChanged(changed),
      m_items(items) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(450, 580);
    QString exts;
    QString types;
    // Every entry ends in a comma and a space; ShortSummary cuts the last pair off again.
    for (const QTreeWidgetItem* item : m_items) {
        exts += QStringLiteral("%1, ").arg(item->text(0));
        types += QStringLiteral("%1[%2], ").arg(item->text(1), item->text(0));
    }
    // Both values go into one arg call, so a percent sign with a digit in a type name is not taken
    // for the place of the count.
    setWindowTitle(ListText(1061).arg(ShortSummary(types), QString::number(m_items.size())));
    setWindowIcon(m_items.first()->icon(0));
    BuildWidgets(ShortSummary(exts));
    // Needs the radio buttons and the folder tree, so it comes after BuildWidgets.
    ShowFirstRule();
}

CExtEditDlg::~CExtEditDlg() {
    m_treeFolders->clear();
}

// Drops everything from the last comma, so "txt, pdf, " becomes "txt, pdf", then takes surplus
// characters out of the middle. With 40 characters over is 8 and kept is 20 - 4 = 16: the first 16
// stay, then "...", then the 15 from position 25 on, 34 in all.
QString CExtEditDlg::ShortSummary(const QString& summary) {
    const int comma = summary.lastIndexOf(QLatin1Char(','));
    const QString cut = comma < 0 ? summary : summary.left(comma);
    const int length = cut.size();
    if (length <= kSummaryLimit) {
        return cut;
    }
    const int over = length - kSummaryLimit;
    const int kept = length / 2 - (over + 1) / 2;
    return cut.left(kept) + QStringLiteral("...") + cut.mid(kept + over + 1);
}

// extSummary arrives already shortened, so the tooltip shows the same text as the label. The
// object names set here identify the widgets independently of the translated captions.
void CExtEditDlg::BuildWidgets(const QString& extSummary) {
    auto* box = new QGroupBox(QString(), this);
    auto* choices = new QVBoxLayout(box);
    choices->setAlignment(Qt::AlignCenter);
    m_radioAll = new QRadioButton(ListText(1064).arg(extSummary), box);
    m_radioAll->setObjectName(QStringLiteral("all"));
    m_radioAll->setToolTip(extSummary);
    m_radioInclude = new QRadioButton(ListText(1062), box);
    m_radioInclude->setObjectName(QStringLiteral("include"));
    m_radioExclude = new QRadioButton(ListText(1063), box);
    m_radioExclude->setObjectName(QStringLiteral("exclude"));
    m_group = new QButtonGroup(this);
    for (QRadioButton* radio : {m_radioAll, m_radioInclude, m_radioExclude}) {
        m_group->addButton(radio);
        choices->addWidget(radio);
    }
    auto* tabs = new QTabWidget(this);
    m_treeFolders = new QTreeWidget(tabs);
    m_treeFolders->setObjectName(QStringLiteral("folders"));
    m_treeFolders->setIndentation(1);
    m_treeFolders->setHeaderHidden(true);
    m_treeFolders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeFolders->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_treeFolders->setFrameShape(QFrame::NoFrame);
    tabs->addTab(m_treeFolders, ListText(1066));
    auto* corner = new QWidget(tabs);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    cornerRow->addStretch();
    auto* add = new QPushButton(ListText(1067), corner);
    add->setObjectName(QStringLiteral("add"));
    auto* remove = new QPushButton(ListText(1068), corner);
    remove->setObjectName(QStringLiteral("remove"));
    cornerRow->addWidget(add);
    cornerRow->addWidget(remove);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* ok = new QPushButton(ListText(1069), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(ListText(1070), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(box);
    column->addWidget(tabs);
    column->addWidget(line);
    column->addLayout(buttons);
    ok->setFocus();
    // Queued, so each handler runs from the event loop after the click has been fully delivered,
    // not inside the button's own signal.
    connect(add, &QPushButton::clicked, this, &CExtEditDlg::onAdd, Qt::QueuedConnection);
    connect(remove, &QPushButton::clicked, this, &CExtEditDlg::onRemove, Qt::QueuedConnection);
    connect(ok, &QPushButton::clicked, this, &CExtEditDlg::onOK, Qt::QueuedConnection);
    connect(cancel, &QPushButton::clicked, this, &CExtEditDlg::onCancel, Qt::QueuedConnection);
    auto* del = new QShortcut(QKeySequence::Delete, this, nullptr, nullptr, Qt::WindowShortcut);
    // Holding the Delete key down removes the selection once, not repeatedly.
    del->setAutoRepeat(false);
    connect(del, &QShortcut::activated, this, &CExtEditDlg::onRemove, Qt::QueuedConnection);
}

// Reads the first item's rule only; differing rules of the other items are not shown, yet onOK
// replaces them too.
void CExtEditDlg::ShowFirstRule() {
    const CIndexRule rule = ReadRule(m_items.first()->data(0, kFileTypeRuleRole).toString());
    m_ruleType = rule.GetType();
    // Any type other than include or exclude is treated as "all", and the folders such a rule may
    // carry are not loaded.
    if (m_ruleType != IndexRuleInclude && m_ruleType != IndexRuleExclude) {
        m_ruleType = IndexRuleAll;
        m_radioAll->setChecked(true);
        return;
    }
    (m_ruleType == IndexRuleInclude ? m_radioInclude : m_radioExclude)->setChecked(true);
    for (const QString& folder : rule.GetPaths()) {
        // m_qslFolders and the tree rows are filled side by side; onOK builds the rule from the
        // list, not from the rows.
        m_qslFolders.append(folder);
        AddFolderRow(folder);
    }
}

// The tree owns the row through its constructor. Column 0 holds the exact folder text, by which
// onRemove finds the entry in m_qslFolders.
void CExtEditDlg::AddFolderRow(const QString& folder) {
    auto* row = new QTreeWidgetItem(m_treeFolders, QStringList(folder));
    row->setIcon(0, GetFileIcon(folder));
}

void CExtEditDlg::onAdd() {
    const QString folder = QDir::toNativeSeparators(UtilGui::GetExistingDirectory(
        this, ListText(1071), QStringLiteral("/"), QFileDialog::ShowDirsOnly));
    // An empty result adds nothing, and neither does a folder already listed; the comparison is by
    // exact text.
    if (folder.isEmpty() || m_qslFolders.contains(folder)) {
        return;
    }
    m_qslFolders.append(folder);
    AddFolderRow(folder);
}

void CExtEditDlg::onRemove() {
    // selectedItems returns a list of its own, so deleting rows while walking it is allowed;
    // deleting a row also takes it out of the tree.
    for (QTreeWidgetItem* row : m_treeFolders->selectedItems()) {
        m_qslFolders.removeAll(row->text(0));
        delete row;
    }
}

// Builds one rule from the dialog and gives it to every selected item whose rule differs. Until
// then the edits live only in the dialog's members.
void CExtEditDlg::onOK() {
    m_ruleType = m_radioInclude->isChecked()   ? IndexRuleInclude
                 : m_radioExclude->isChecked() ? IndexRuleExclude
                                               : IndexRuleAll;
    // Gathered in a separate list, because appending to m_qslFolders while iterating over it would
    // invalidate the loop.
    QStringList mainMounts;
    for (const QString& folder : qAsConst(m_qslFolders)) {
        mainMounts.append(GetMainMountPath(folder));
    }
    m_qslFolders.append(mainMounts);
    // Folders that share a mount path, or equal their own, would otherwise appear twice. The first
    // occurrence stays, so the user's folders keep their place ahead of the added paths.
    m_qslFolders.removeDuplicates();
    CIndexRule rule;
    rule.Set(m_ruleType, m_qslFolders);
    // An include rule without folders is refused before any item is touched, and the dialog stays
    // open for a correction. The test uses the paths the rule holds after Set, not the list handed
    // in.
    if (m_ruleType == IndexRuleInclude && rule.GetPaths().isEmpty()) {
        ShowNotice(this, QMessageBox::Warning, 1012, ListText(1072));
        return;
    }
    const QString text = rule.ToXml();
    for (QTreeWidgetItem* item : qAsConst(m_items)) {
        const CIndexRule current = ReadRule(item->data(0, kFileTypeRuleRole).toString());
        // Two "all" rules count as equal whatever folders they carry; for the other types the
        // paths must match as well. Equal items are skipped, so pressing OK without an effective
        // change leaves *m_pChanged alone.
        const bool bothAll = current.GetType() == IndexRuleAll && m_ruleType == IndexRuleAll;
        if (bothAll || (current.GetType() == m_ruleType && current.GetPaths() == rule.GetPaths())) {
            continue;
        }
        *m_pChanged = true;
        // The stored rule and the description in column 4 are updated together, so the row shows
        // what its data says.
        item->setData(0, kFileTypeRuleRole, text);
        item->setText(4, RuleDescription(m_ruleType));
    }
    // Closes without accepting, so the caller learns of a change through *m_pChanged and not from
    // the dialog's result code.
    close();
}

// Nothing needs undoing, as the items are written in onOK alone.
void CExtEditDlg::onCancel() {
    close();
}
