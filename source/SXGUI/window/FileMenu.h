// The main window's menu bar up to the edit menu: the file menu (New search,
// Export, Quit), the edit menu with the seven file actions (Copy, Cut, Delete,
// Delete all, Open location, Copy to folder, Move to folder) and their toolbar
// buttons. The file actions are switched on and off together (off while a remote
// library's result is shown). The actions are children of the window (Copy of the
// result list, whose focus its shortcut needs). Main thread.
#pragma once

#include <QList>

class CSXGUI;
class QAction;
class QToolBar;

class CFileMenu {
public:
    explicit CFileMenu(CSXGUI& window) : m_window(window) {}

    // Adds the file and edit menus to the window's menu bar and their buttons to
    // toolBar; once.
    void Build(QToolBar* toolBar);
    void EnableFileActions(bool enable);

    QAction* LocationAction() const { return m_actExplorer; }
    // Copy, Cut, Copy to folder, Move to folder and Delete, for the context menu.
    QList<QAction*> ContextActions() const;

private:
    void BuildFileMenu(QToolBar* toolBar);
    void BuildEditMenu(QToolBar* toolBar);

    CSXGUI& m_window;
    QAction* m_actCut = nullptr;
    QAction* m_actCopy = nullptr;
    QAction* m_actExplorer = nullptr;
    QAction* m_actDelete = nullptr;
    QAction* m_actDeleteAll = nullptr;
    QAction* m_actCopyTo = nullptr;
    QAction* m_actMoveTo = nullptr;
};
