// The main window's list of search hits. Search threads hand batches of hits to
// AddRows (under m_mutexRows: the pending list); a timer on the UI thread makes
// rows from them until the list holds 1000 top-level rows or the search has ended
// with nothing left pending, and scrolling into the last fifth makes 150 more per
// step. Every hit is in exactly one of the pending and taken lists. Members of
// archives are rows under their archive's row. Each row carries its file id,
// library id, size and score as item data (roles below) for the rest of the window.
//
// Threads: AddRows and TakeRows from any thread; everything else on the UI thread.
// Lock order: scroll, generation, rows. The generation and scroll mutexes are only
// tried (zero wait): a tick that finds one held waits for the next tick.
#pragma once

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "search/SearchHit.h"

class CSearchMgr;
class IResultListHost;
class IResultLookup;
class QMenu;
class QTimer;

class CTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    enum Column { ColName = 0, ColTime, ColFolder, ColType, ColSize, ColScore, ColCount };
    enum Role {
        RoleIconSet = Qt::UserRole + 1,  // column 0: the file-type icon is set
        RoleFileId = Qt::UserRole + 2,   // column 0: qint64
        RoleSortKey = Qt::UserRole + 4,  // columns 4 and 5: size, score
        RoleSnippet = Qt::UserRole + 7,  // column 0: stored by the window
        RoleLibrary = Qt::UserRole + 8,  // column 0: uint library id (0: local)
    };
    // What a clipboard line of a selected row holds.
    enum CopyKind { CopyNames, CopyFolders, CopyPaths };

    static constexpr int kMaxTimerRows = 1000;  // the timer stops making rows here
    static constexpr int kScrollStepRows = 150;
    static constexpr int kGenIntervalMs = 448;

    // parent: the main window; host answers the window's part (may be null in tests
    // that need no window).
    explicit CTreeWidget(QWidget* parent, IResultListHost* host = nullptr);
    ~CTreeWidget() override;

    void SetSearchMgr(CSearchMgr* mgr);
    // Replaces the source of per-hit facts (the search manager sets one).
    void SetLookup(std::unique_ptr<IResultLookup> lookup);

    // Any thread: queues hits of the running search.
    void AddRows(const QList<CSearchHit>& rows);
    // Any thread: moves the pending hits into rows; returns their number.
    int TakeRows(QList<CSearchHit>& rows);
    // Any thread: copies of both lists (for the export).
    void CopyHits(QList<CSearchHit>& pending, QList<CSearchHit>& taken);

    void ClearResults();
    // Writes every hit of the current search (pending, then taken) to the workbook
    // path behind a modal busy dialog (CResultExport); true when it was written.
    // Folder, type and inversion come along but the workbook names only the pattern.
    bool ExportToXlsx(const QString& path, const QString& pattern, const QString& dir,
                      int searchType, bool inverse);
    void SortByScore();
    void LoadColumnVisibility();
    // The search's status; 0 (finished) lets the timer stop once nothing is pending.
    void SetStatus(const quint32& status);

    // The fixed setting name of a column's visibility (1..4); empty for others.
    static QString ColumnSettingName(int column);
    // The full path a row stands for (folder column + separator + name column).
    static QString RowPath(const QTreeWidgetItem* item);
    // Asks before many files are opened or shown at once; only the first button
    // (not the default) goes on.
    static bool ConfirmOpenMany();
    // Deletes a top-level row with the archive members under it, and forgets it and
    // them as archive rows.
    void RemoveTopLevelRow(QTreeWidgetItem* row);
    // The clipboard text of the selection: one line per row, each ended by "\n".
    QString SelectionText(CopyKind kind) const;
    QTreeWidgetItem* GenItem(const qint32& libraryId, const qint64& fileId, const double& score);
    // The context menu for a click in column (null when none is offered); the
    // caller runs and deletes it.
    QMenu* BuildContextMenu(int column);
    bool IsGenTimerActive() const;
    // Whether the rest of a tick's rows waits for the events queued meanwhile.
    bool IsGenerating() const { return m_bGenContinues; }

public slots:
    void onShow();
    void onCtrlC();
    void onCtrlX();
    void onGenItems(const int& nGen);
    void onGenItems();
    void onSliderChanged(const int& value);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                 const QModelIndex& index) const override;

private:
    void SetupView();
    int TakePending(int nGen, int limit, QList<CSearchHit>& batch);
    int GenSlice(int nGen);
    bool IsTimerDone();
    bool HasPending();
    QTreeWidgetItem* GenMemberItem(const qint32& libraryId, const qint64& fileId,
                                   const double& score, qint64 containerId,
                                   const QString& containerPath);
    QTreeWidgetItem* GenFileItem(const qint32& libraryId, const qint64& fileId,
                                 const double& score);
    QStringList RowTexts(const QString& name, const QString& folder, const QString& typeOf,
                         qint64 time, qint64 size) const;
    void SetRowData(QTreeWidgetItem* item, const qint32& libraryId, const qint64& fileId,
                    qint64 size, const double& score) const;
    void AddCopyAction(QMenu* menu, int textId, CopyKind kind, const char* feature);
    void AddOpenAction(QMenu* menu, const QList<QTreeWidgetItem*>& rows);
    void AddFilterAction(QMenu* menu, int column);
    QStringList SelectedPaths() const;
    void FilesToClipboard(bool cut);

    QAtomicInt m_nBusy;
    QWidget* m_pMainWindow;
    IResultListHost* m_pHost;
    std::unique_ptr<IResultLookup> m_pLookup;
    QScrollBar* m_pScrollBar;
    QStringList m_qslHeaderLabels;
    QTimer* m_pGenTimer;
    QList<CSearchHit> m_listPending;
    QList<CSearchHit> m_listTaken;
    bool m_bSearchEnded = false;
    bool m_bGenContinues = false;
    QMutex m_mutexRows;
    QMutex m_mutexGen;
    QMutex m_mutexScroll;
    QMap<qint64, QTreeWidgetItem*> m_mapContainers;
    QPoint m_pressPos;
    QList<QUrl> m_dragUrls;
};
