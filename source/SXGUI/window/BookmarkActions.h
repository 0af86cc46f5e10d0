// The main window's library menu and what its bookmark entries open: the
// add-bookmark dialog for the place shown in the preview (a warning when the preview
// shows no file) and the bookmark manager, whose opened bookmarks come back here to
// be shown in the preview at their position. Its last entry opens the library
// manager through the window. Each dialog is made on first use with the
// window as parent and kept for the program's life. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CBookmarkDialog;
class CBookmarkManagerDialog;
class CFileViewerMgr;
class CSXGUI;
class QToolBar;
class QWidget;

class CBookmarkActions : public QObject {
    Q_OBJECT

public:
    struct Host {
        QWidget* window = nullptr;
        CFileViewerMgr* preview = nullptr;
        // The pattern of the last search and the window's current search type.
        std::function<QString()> lastPattern;
        std::function<int()> searchType;
    };

    explicit CBookmarkActions(Host host);
    ~CBookmarkActions() override;

    // Adds the library menu to the window's menu bar and its add-bookmark entry to
    // the toolbar; the entries call the window's slots.
    static void BuildMenu(CSXGUI& window, QToolBar* toolBar);

    void AddBookmark();
    void ShowManager();

private:
    void ShowFile(const QString& qstrFile, int nPos);

    Host m_host;
    CBookmarkDialog* m_pDialog = nullptr;
    CBookmarkManagerDialog* m_pManager = nullptr;
};
