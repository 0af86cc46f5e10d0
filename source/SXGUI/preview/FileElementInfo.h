// The tree-widget base of the preview's side panes: lazy loading with a "loaded"
// flag, a "running" flag that a stop clears from any thread, groups of hit rows
// with their numbering and titles, row activation and the common menu entries.
// `Hit` is one hit of a text, filled by the text viewer and listed by the panes.
// Main thread, except Stop (any thread).
#pragma once

#include <QList>
#include <QString>
#include <QTreeWidget>
#include <atomic>

class QMenu;

class CFileElementInfo : public QTreeWidget {
    Q_OBJECT

public:
    struct Hit {
        int weight = 0;  // terms joined into the range (the viewer's own ordering)
        int length = 0;  // characters without line breaks (the viewer's own ordering)
        int line = 0;    // block number in the viewer
        int start = 0;   // positions in the viewer's text, end exclusive
        int end = 0;
        QString snippet;  // one line of HTML, the hit bold (coloured where it is shown)
        QString context;  // HTML of the hit's surroundings (tool tip)
    };

    explicit CFileElementInfo(QWidget* parent = nullptr);

    virtual bool IsLoaded() const { return loaded; }
    virtual void Stop() { running = false; }
    virtual void Load(const QString& source);
    // Shows hits as a group titled by label and their count, with a "+" after it
    // when cut (the text holds more hits than were listed: the viewer's HitsCut);
    // an equal group (label, count and cut) is only expanded again.
    virtual void AddHits(const QString& label, bool raw, const QList<Hit>* hits, bool cut = false);

    void SetColumnCount(int count) { setColumnCount(count); }
    void SetRichColumn(int column);
    // Two columns under a shown header titled by text ids, the first firstWidth
    // pixels wide, the second drawn as rich text (the name/value panes).
    void SetUpTwoColumns(int firstWidth, int firstTitleId, int secondTitleId);
    void AddCommonMenuItems(QMenu* menu, QTreeWidgetItem* item);
    static void UpdateGroupTitle(QTreeWidgetItem* group);
    static QTreeWidgetItem* CreateHitItem(const Hit& hit, int number);

Q_SIGNALS:
    void loadFinish();
    void clearFindMarks();
    void hitActivated(bool bIsRaw, int posStart, int posEnd);

public Q_SLOTS:
    void onLoad(QString qstrText);
    void deleteEntry(QTreeWidgetItem* item);
    void deleteAll() { clear(); }
    virtual void onContextMenu(const QPoint& pos);
    void onItemActivated(QTreeWidgetItem* item, int column);

protected:
    bool loaded = false;
    std::atomic<bool> running{true};
    QWidget* parentWidget = nullptr;
    QTreeWidget* tree = nullptr;
};

// Roles of a group's column 0: its label, the raw flag it was added with and
// whether its hits were cut.
inline constexpr int kGroupLabelRole = Qt::UserRole + 3;
inline constexpr int kGroupRawRole = Qt::UserRole + 4;
inline constexpr int kGroupCutRole = Qt::UserRole + 5;
// Roles of a hit row's column 0: the hit's start and end.
inline constexpr int kHitStartRole = Qt::UserRole + 1;
inline constexpr int kHitEndRole = Qt::UserRole + 2;
