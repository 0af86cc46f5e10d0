// The quick-history window's filter field (part of CQuickHistoryView): typing
// narrows every group to the records whose file name holds the text, in any case,
// including records the group has not taken into the tree yet; clearing the field
// brings the paged view back. Rows the filter adds are copies of pending rows:
// they sit after the group's More row (position m_loadedCount + 1 on), stay in the
// pending list and are not counted as loaded. Pending rows are scanned 100 at a
// time; a filter More row scans the next 100. Folder mode (the field's leading
// action) matches rows whose folder equals the text. User-interface thread.
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QStringListModel>
#include <QToolButton>
#include <QTreeWidget>
#include <climits>

#include "MyTrack/CustomItem.h"
#include "MyTrack/QuickHistoryView.h"
#include "filetypes/ListTexts.h"

namespace {

constexpr int kScanStep = 100;
constexpr int kCompleterItems = 8;
enum FilterMode { kModeFolder = 0, kModeName = 1 };

// Columns of a row of five strings.
constexpr int kNameColumn = 3;
constexpr int kPathColumn = 4;

}  // namespace

void CQuickHistoryView::SetFileNameMode() {
    if (m_completer == nullptr) {
        m_wordListModel = new QStringListModel(this);
        m_dirModel = new QFileSystemModel(this);
        m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        m_completer = new QCompleter(this);
        m_completer->setMaxVisibleItems(kCompleterItems);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_searchEdit->setCompleter(m_completer);
        connect(m_modeAction, &QAction::triggered, this, &CQuickHistoryView::switchSearchMod);
    }
    m_modeAction->setToolTip(ListText(1446));
    m_modeAction->setIcon(QFileIconProvider().icon(QFileIconProvider::File));
    m_completer->setModel(m_wordListModel);
    m_searchByName = true;
}

void CQuickHistoryView::SetFolderMode() {
    m_modeAction->setToolTip(ListText(1445));
    m_modeAction->setIcon(QFileIconProvider().icon(QFileIconProvider::Folder));
    // The directory model reads the file system only once it has a root.
    if (m_dirModel->rootPath().isEmpty()) {
        m_dirModel->setRootPath(QDir::rootPath());
    }
    m_completer->setModel(m_dirModel);
    m_searchByName = false;
}

void CQuickHistoryView::switchSearchMod() {
    if (m_searchByName) {
        SetFolderMode();
    } else {
        SetFileNameMode();
    }
}

void CQuickHistoryView::searchContent(QString qstrText) {
    HideAllRows();
    if (qstrText.isEmpty()) {
        RestoreRows();
        return;
    }
    RemoveSearchRows();
    const int mode = m_completer->model() == m_wordListModel ? kModeName : kModeFolder;
    for (int g = 0; g < kTimePeriodCount; ++g) {
        QTreeWidgetItem* header = m_groupItems[g];
        for (int j = 0; j < header->childCount(); ++j) {
            QTreeWidgetItem* child = header->child(j);
            const QStringList fields = child->data(0, Qt::UserRole).toStringList();
            if (fields.size() != 4) {
                continue;  // a More row
            }
            const bool match =
                mode == kModeName
                    ? fields[0].contains(qstrText, Qt::CaseInsensitive)
                    : QDir::toNativeSeparators(QFileInfo(fields[2]).path()) == qstrText;
            child->setHidden(!match);
        }
    }
    for (int g = 0; g < kTimePeriodCount; ++g) {
        LoadMatches(mode, qstrText, g, m_loadedCount[g] + 1, 0);
    }
}

void CQuickHistoryView::HideAllRows() {
    for (QTreeWidgetItem* header : m_groupItems) {
        for (int j = 0; j < header->childCount(); ++j) {
            header->child(j)->setHidden(true);
        }
    }
}

// Rows and More rows of an earlier filter: everything after the paging rows.
void CQuickHistoryView::RemoveSearchRows() {
    for (int g = 0; g < kTimePeriodCount; ++g) {
        QTreeWidgetItem* header = m_groupItems[g];
        while (header->childCount() > m_loadTarget[g] + 1) {
            delete header->takeChild(header->childCount() - 1);
        }
    }
}

void CQuickHistoryView::RestoreRows() {
    HideAllRows();
    RemoveSearchRows();
    for (int g = 0; g < kTimePeriodCount; ++g) {
        QTreeWidgetItem* header = m_groupItems[g];
        for (int j = 0; j < header->childCount(); ++j) {
            const bool more = IsMoreItem(header->child(j));
            header->child(j)->setHidden(more ? j == 0 : j > m_visibleLimit[g]);
        }
    }
}

bool CQuickHistoryView::Matches(int mode, const QString& text, const Row& row) const {
    return mode == kModeName ? row[kNameColumn].contains(text, Qt::CaseInsensitive)
                             : row[kPathColumn] == text;
}

void CQuickHistoryView::LoadMatches(int mode, const QString& text, int g, int insertPos,
                                    int start) {
    const std::deque<Row>& pending = m_pendingRows[g];
    const int count = static_cast<int>(pending.size());
    const int end = std::min(start + kScanStep, count);
    const TimePeriod group = static_cast<TimePeriod>(g);
    QList<MadeRow> made;
    for (int k = start; k < end; ++k) {
        if (Matches(mode, text, pending[k])) {
            made << MakeRowItem(pending[k], group);
        }
    }
    QTreeWidgetItem* header = m_groupItems[g];
    InsertRows(g, std::min(insertPos, header->childCount()), made, INT_MAX);
    bool further = false;
    for (int k = end; k < count && !further; ++k) {
        further = Matches(mode, text, pending[k]);
    }
    if (!further) {
        return;
    }
    QToolButton* button = AddMoreRow(g, header->childCount());
    QTreeWidgetItem* moreItem = header->child(header->childCount() - 1);
    connect(button, &QToolButton::clicked, this, [this, mode, text, g, end, moreItem] {
        QTreeWidgetItem* owner = m_groupItems[g];
        const int at = owner->indexOfChild(moreItem);
        if (at < 0) {
            return;
        }
        delete owner->takeChild(at);
        LoadMatches(mode, text, g, at, end);
    });
}
