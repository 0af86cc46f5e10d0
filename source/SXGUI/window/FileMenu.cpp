// The file and edit menus; see the header.
#include "window/FileMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "filetypes/ListTexts.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

// The new action belongs to parent, so callers keep bare pointers and delete nothing. Its shortcut
// works only once the action has also been added to a menu, a toolbar or another widget; a parent
// alone does not do that.
QAction* MakeAction(QObject* parent, int textId, int tipId, const char* icon,
                    const QKeySequence& shortcut, const char* name) {
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), ListText(textId), parent);
    action->setStatusTip(ListText(tipId));
    action->setShortcut(shortcut);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

// The call order is the display order: the file menu stands left of the edit menu, and the export
// button comes before the edit buttons on the toolbar. The result list must exist by now, as Copy
// is made its child.
void CFileMenu::Build(QToolBar* toolBar) {
    BuildFileMenu(toolBar);
    BuildEditMenu(toolBar);
}

void CFileMenu::BuildFileMenu(QToolBar* toolBar) {
    CSXGUI& w = m_window;
    QAction* newSearch =
        MakeAction(&w, 1019, 1020, ":/ICO/Resources/new.png", QKeySequence::New, "actNewSearch");
    QAction* quit =
        MakeAction(&w, 1021, 1022, ":/ICO/Resources/stop_32.png", QKeySequence::Quit, "actQuit");
    // One text serves as both label and status tip here. Of the file menu's three actions this is
    // the one that also gets a toolbar button.
    QAction* exportList =
        MakeAction(&w, 1329, 1329, ":/ICO/Resources/csv.png", QKeySequence::Save, "actExport");
    QObject::connect(newSearch, &QAction::triggered, &w, &CSXGUI::onActNewSearch);
    QObject::connect(quit, &QAction::triggered, &w, &CSXGUI::onQuit);
    QObject::connect(exportList, &QAction::triggered, &w, &CSXGUI::onExport);
    QMenu* menu = w.menuBar()->addMenu(ListText(1023));
    menu->setObjectName(QStringLiteral("menuFile"));
    menu->addActions({newSearch, exportList});
    menu->addSeparator();
    menu->addAction(quit);
    toolBar->addAction(exportList);
}

void CFileMenu::BuildEditMenu(QToolBar* toolBar) {
    CSXGUI& w = m_window;
    m_actCut = MakeAction(&w, 1024, 1025, ":/ICO/Resources/cut.png", QKeySequence::Cut, "actCut");
    m_actCopy = MakeAction(w.m_treeResult, 1026, 1027, ":/ICO/Resources/copy.png",
                           QKeySequence::Copy, "actCopy");
    // Copy belongs to the list: elsewhere the key copies the text being edited.
    m_actCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Being the action's parent does not tie the shortcut to the list; being among the list's own
    // actions does. Without this line the copy key would do nothing while the list has the focus.
    w.m_treeResult->addAction(m_actCopy);
    m_actExplorer = MakeAction(&w, 1028, 1029, ":/ICO/Resources/browse_32.png",
                               QKeySequence(QStringLiteral("Ctrl+E")), "actExplorer");
    m_actDelete = MakeAction(&w, 1030, 1031, ":/ICO/Resources/recycle.png", QKeySequence::Delete,
                             "actDelete");
    // The empty key sequence leaves this action without a shortcut, so it can be started only from
    // the menu or the toolbar.
    m_actDeleteAll =
        MakeAction(&w, 1378, 1379, ":/ICO/Resources/clear.png", QKeySequence(), "actDeleteAll");
    m_actCopyTo = MakeAction(&w, 1032, 1033, ":/ICO/Resources/copy_to.ico",
                             QKeySequence(QStringLiteral("Ctrl+T")), "actCopyTo");
    m_actMoveTo = MakeAction(&w, 1034, 1035, ":/ICO/Resources/move_to.png",
                             QKeySequence(QStringLiteral("Ctrl+M")), "actMoveTo");
    QObject::connect(m_actCut, &QAction::triggered, &w, &CSXGUI::onActCut);
    QObject::connect(m_actCopy, &QAction::triggered, &w, &CSXGUI::onActCopy);
    QObject::connect(m_actExplorer, &QAction::triggered, &w, &CSXGUI::onActExplorer);
    QObject::connect(m_actDelete, &QAction::triggered, &w, &CSXGUI::onActDelete);
    QObject::connect(m_actDeleteAll, &QAction::triggered, &w, &CSXGUI::onActDeleteAll);
    QObject::connect(m_actCopyTo, &QAction::triggered, &w, &CSXGUI::onActCopyToFolder);
    QObject::connect(m_actMoveTo, &QAction::triggered, &w, &CSXGUI::onActMoveToFolder);
    QMenu* menu = w.menuBar()->addMenu(ListText(1036));
    menu->setObjectName(QStringLiteral("menuEdit"));
    menu->addActions({m_actCopy, m_actCut, m_actDelete, m_actDeleteAll});
    menu->addSeparator();
    menu->addActions({m_actExplorer, m_actCopyTo, m_actMoveTo});
    // These are the same QAction objects as in the menu, so enabling or disabling one changes its
    // menu entry and its button together.
    toolBar->addActions({m_actCopy, m_actCut, m_actDelete, m_actDeleteAll, m_actExplorer,
                         m_actCopyTo, m_actMoveTo});
    toolBar->addSeparator();
}

// Call it only after Build: until then the pointers are null and the loop would follow them. A
// disabled action ignores its shortcut too, so the keys are switched off along with the entries.
void CFileMenu::EnableFileActions(bool enable) {
    for (QAction* action : {m_actCut, m_actCopy, m_actExplorer, m_actDelete, m_actDeleteAll,
                            m_actCopyTo, m_actMoveTo}) {
        action->setEnabled(enable);
    }
}

// Delete all is left out here although it is switched with the others; the location action is
// handed out separately by LocationAction.
QList<QAction*> CFileMenu::ContextActions() const {
    return {m_actCopy, m_actCut, m_actCopyTo, m_actMoveTo, m_actDelete};
}
