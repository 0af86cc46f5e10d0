// What the file and edit menus do to the files behind the result list's rows:
// show them in the file manager, copy or move them into a folder, and move them
// (the selected ones, or every hit of the result) to the desktop's trash. After a
// change on disk the index service is asked to re-index the touched paths, without
// starting it.
//
// Safety: the file commands (FileOperation, MoveToTrash) never overwrite; before a
// copy or move, names already taken in the target folder or shared by two chosen
// files are named to the user, who may go on without them or stop. Rows inside an
// archive and rows of a remote library stand for no local file and are skipped.
// A row leaves the list only when its file is gone afterwards.
//
// Main thread; the file commands and re-index requests run behind a modal progress
// dialog on a thread of their own (CProgressWork).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "search/SearchHit.h"

class CTreeWidget;
class QTreeWidgetItem;
class QWidget;

class CFileActions {
public:
    // What the actions need of the window and the search manager.
    struct Host {
        QWidget* window = nullptr;
        CTreeWidget* list = nullptr;
        // A hit's full path by file id (local indexes); false when unknown.
        std::function<bool(qint64 fileId, QString& path)> hitPath;
        // Whether a library id names a remote library.
        std::function<bool(uint libraryId)> isRemote;
        // The list's current row changed under the window's feet.
        std::function<void()> currentChanged;
    };
    // Test seams: the folder chooser and the re-index request (null: the real ones).
    using FolderChooser = std::function<QString(QWidget* parent, const QString& caption)>;
    using IndexSync = std::function<bool(const QStringList& paths)>;
    static void SetFolderChooser(const FolderChooser& chooser);
    static void SetIndexSync(const IndexSync& sync);

    explicit CFileActions(Host host) : m_host(std::move(host)) {}

    void Explorer();
    void CopyToFolder() { CopyOrMove(false); }
    void MoveToFolder() { CopyOrMove(true); }
    void Delete();
    void DeleteAll();

    // The names of paths that cannot go into folder: taken there, or already
    // taken by an earlier path of the list.
    static QStringList CollidingNames(const QStringList& paths, const QString& folder);

private:
    // The selected rows that stand for local files, in the list's order.
    QList<QTreeWidgetItem*> LocalSelection() const;
    void CopyOrMove(bool move);
    QString ChooseTarget(bool move);
    bool ConfirmCollisions(QStringList& sources, const QString& folder);
    bool ConfirmTrash(int textId, const QString& checkText);
    void RemoveGoneRows(const QList<QTreeWidgetItem*>& rows);
    void MarkRowsForDeleteAll(QList<QTreeWidgetItem*>& marked);
    QList<QTreeWidgetItem*> LocalRows(QStringList& paths) const;
    QList<CSearchHit> TrashWithHidden(QStringList paths, const QList<CSearchHit>& hidden);

    Host m_host;
};
