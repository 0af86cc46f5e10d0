// The quick-history window: the previewed files grouped by date (today, yesterday,
// the last 7 days, the last 30 days, earlier), newest first, with a filter field
// above the tree. A click previews a row's file again under its old pattern
// (msgShowFile), a double click opens it; rows are deleted one by one and groups
// cleared after a question; the database work goes out as delDBHistory.
//
// Paging: the tree never holds a large history whole. Each group takes at most 50
// rows per batch from its pending list into the tree, shows rows 0 to
// m_visibleLimit (31 at first) and reveals 50 more positions per click on its More
// row; the next batch comes in once everything loaded is visible. The filter
// (QuickHistoryFilter.cpp) adds copies of matching pending rows after the More row
// and scans the pending rows 100 at a time.
//
// Tree items: a header per group (m_groupItems) with a CCustomTopItem in column 1;
// a record row carries its icon and file name in column 0, in Qt::UserRole the
// four strings file name, pattern, full path and time, and its CCustomItem in
// column 1; a More row carries "MoreBtn" in Qt::UserRole and a tool button.
// User-interface thread; one view per process.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QVector>
#include <array>
#include <deque>
#include <utility>

#include "MyTrack/DatabaseOperator.h"
#include "MyTrack/HistoryDates.h"

class CCustomItem;
class QAction;
class QCompleter;
class QFileSystemModel;
class QLineEdit;
class QMenu;
class QStringListModel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class CQuickHistoryView : public QDialog {
    Q_OBJECT
public:
    explicit CQuickHistoryView(QWidget* parent);
    ~CQuickHistoryView() override;

    // Takes every row out of rows into the groups' pending lists (newest first),
    // loads what each group may take and refreshes the group titles.
    void AddRows(HistoryRows& rows);
    // The ID of the record added last; AddRows puts it first in its group.
    void SetNewestId(int id);
    // The ID of today's record with exactly these values (loaded rows first).
    bool FindRecord(const QString& searchWords, const QString& name, const QString& path, int& id);
    // Set while the record just added travels into the view.
    static void SetNewRecordPending(bool pending);

    QTreeWidget* Tree() const { return m_tree; }
    QLineEdit* SearchEdit() const { return m_searchEdit; }
    QTreeWidgetItem* GroupItem(int group) const { return m_groupItems[group]; }

signals:
    void delDBHistory(int iHistoryID);
    void delDBHistory(QVector<int> iHistoriesID);
    void msgShowFile(QString qstrFilePath, QString qstrPattern);

public slots:
    void delHistory(int iHistoryID);
    void delHistories(TimePeriod tpDay);
    void switchSearchMod();
    void searchContent(QString qstrText);

protected:
    // Closing hides and resets the view; minimising hides it.
    bool event(QEvent* event) override;

private:
    using Row = QVector<QString>;
    using MadeRow = std::pair<QTreeWidgetItem*, CCustomItem*>;

    void BuildTree();
    void CreateGroupHeaders();
    void ResetView();
    void LoadGroup(int group);
    // Rows landing after position visibleLimit are hidden.
    void InsertRows(int group, int position, const QList<MadeRow>& made, int visibleLimit);
    void AppendMoreRow(int group);
    void OnMoreClicked(int group);
    void SetGroupTitle(int group, bool empty);
    MadeRow MakeRowItem(const Row& row, TimePeriod group);
    // A More row at position of group g, its button in column 0 (not connected).
    QToolButton* AddMoreRow(int group, int position);
    static bool IsMoreItem(const QTreeWidgetItem* item);
    static int ItemId(QTreeWidgetItem* item);
    QString RowField(const QString& field);
    void ShowFileOfCurrentRow();
    void OpenCurrentRow();
    void ShowContextMenu(const QPoint& pos);
    void AddRowActions(QMenu& menu);
    void AddHeaderActions(QMenu& menu, QTreeWidgetItem* header);
    int GroupOfHeader(const QTreeWidgetItem* header) const;
    bool RemoveRowOfId(int group, int id);

    // The filter (QuickHistoryFilter.cpp).
    void SetFileNameMode();
    void SetFolderMode();
    void HideAllRows();
    void RemoveSearchRows();
    void RestoreRows();
    void LoadMatches(int mode, const QString& text, int group, int insertPos, int start);
    bool Matches(int mode, const QString& text, const Row& row) const;

    QLineEdit* m_searchEdit = nullptr;
    QAction* m_modeAction = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_wordListModel = nullptr;
    QFileSystemModel* m_dirModel = nullptr;
    bool m_searchByName = true;
    QTreeWidget* m_tree = nullptr;
    std::array<QTreeWidgetItem*, kTimePeriodCount> m_groupItems = {};
    std::array<std::deque<Row>, kTimePeriodCount> m_pendingRows;
    std::array<QList<Row>, kTimePeriodCount> m_loadedRows;
    std::array<int, kTimePeriodCount> m_loadedCount = {};
    std::array<int, kTimePeriodCount> m_visibleLimit = {};
    std::array<int, kTimePeriodCount> m_revealStep = {};
    std::array<int, kTimePeriodCount> m_loadTarget = {};
    std::array<int, kTimePeriodCount> m_loadBudget = {};
    std::array<bool, kTimePeriodCount> m_hasMoreRow = {};
    int m_newestId = -1;
};
