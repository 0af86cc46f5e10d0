// The text viewer's context menu and selection actions: copy the cursor's line,
// open the link under the cursor (through the link policy), open the shown file
// or show it in the file manager, search the selection in the file (through the
// hosting IFindHost), over all files, added to or excluded from the current
// search, or in a new window (through CMsgLoopGlobal's signals, which the main
// window serves), on the web (CWebSearchEngine), or send it for translation (the
// relay's DoTranslate, reflowed by ReflowForTranslation).
//
// The actions are made once with the viewer; the menu around them is built at
// each right-click, with the selection actions enabled only when text is
// selected. Alt+S, Alt+G and Alt+T run their handlers whether or not the actions
// are enabled: Alt+S does nothing without a selection, Alt+G and Alt+T then send
// an empty text (the window ignores an empty search).
//
// Line and paragraph separators of a selection become blanks before a search: a
// pattern holding them would match nothing.
//
// Child of the viewer; user-interface thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class CMsgLoop;
class CTextViewer;
class QAction;
class QMenu;

class CTextViewerMenu : public QObject {
    Q_OBJECT

public:
    CTextViewerMenu(CTextViewer* viewer, CMsgLoop* msgLoop);

    // The menu for a right-click at pos (viewport coordinates); the caller owns it.
    QMenu* Build(const QPoint& pos);
    // Builds the menu, runs it at globalPos and deletes it.
    void Exec(const QPoint& pos, const QPoint& globalPos);

    void SearchInFile();
    void SearchAllFiles();
    void Translate();

private:
    QAction* AddAction(int textId, const QString& shortcut);
    void AddShortcut(const QString& keys, void (CTextViewerMenu::*handler)());
    void BuildWebMenu();
    void AddFileEntries(QMenu* menu);
    void AddLineEntries(QMenu* menu);
    void SetSelectionActionsEnabled(bool enabled);
    // The selection as a search takes it: separators as blanks.
    QString SelectedWords() const;

    CTextViewer* m_viewer;
    CMsgLoop* m_msgLoop;
    QAction* m_actTranslate = nullptr;
    QMenu* m_menuWeb = nullptr;
    QAction* m_actSearchAll = nullptr;
    QAction* m_actSearchInFile = nullptr;
    QAction* m_actSearchNew = nullptr;
    QAction* m_actSearchAppend = nullptr;
    QAction* m_actSearchAppendNew = nullptr;
    QAction* m_actSearchExclude = nullptr;
};
