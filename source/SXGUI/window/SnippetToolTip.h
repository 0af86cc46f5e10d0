// The snippet tool tip of the result list: hovering a row shows the text around
// its hits, the hits in bold in the theme's hit colour. The snippet is read on a
// thread of its own (the user-interface thread never waits for it); its answer
// comes back to the user-interface thread, finds its row again by file id (the
// list may have changed meanwhile), is kept in the row (RoleSnippet) and is shown
// when the pointer is still over that row. One snippet is read at a time; a hover
// meanwhile shows nothing and the next one tries again. Rows of an inverse search
// have no hits to show: they keep the list's ordinary tool tip.
//
// Threads: made and used on the user-interface thread; the reading task on its
// own thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <atomic>
#include <functional>

class CTreeWidget;
class QTreeWidgetItem;

class CSnippetToolTip : public QObject {
    Q_OBJECT

public:
    // What the snippets of the shown search are made from.
    struct Query {
        QString pattern;
        int searchType = 0;
        bool inverse = false;
    };
    using QueryFn = std::function<Query()>;
    // Reads a snippet; any thread. False when there is none.
    using ReadFn = std::function<bool(qint64 fileId, const QString& pattern, int searchType,
                                      QString& snippet, uint libraryId)>;

    // Watches list's viewport; list outlives this object.
    CSnippetToolTip(CTreeWidget* list, QueryFn query, ReadFn read);

    // The tool-tip text of a snippet: escaped, its hits in bold in color.
    static QString SnippetHtml(const QString& snippet, const QString& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnToolTip(const QPoint& pos, const QPoint& globalPos);
    void StartReading(qint64 fileId, uint libraryId, const Query& query);
    void OnRead(qint64 fileId, uint libraryId, const QString& snippet);
    QTreeWidgetItem* FindRow(qint64 fileId, uint libraryId) const;
    void Show(const QString& snippet, const QPoint& globalPos) const;

    CTreeWidget* m_pList;
    QueryFn m_query;
    ReadFn m_read;
    std::atomic<bool> m_bReading{false};
};
