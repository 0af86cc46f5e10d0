// The view menu of the main window: zooming the preview, word wrap, showing the
// preview pane, a preview floating in a dock of its own, line numbers, a single
// viewer, the preview's lower text-snippet pane and the result list's columns; the
// toolbar gets the three zoom entries. Every option but zoom is remembered.
//
// Settings ("1"/"0"; see SettingNames.h, WindowSettingNames.h, CWindowState):
// word wrap (default "1", checked only for the number 1), preview shown, line
// numbers, single viewer, text snippet pane (default "1", checked unless 0),
// floating preview (default "0"), and one per result column under the list's fixed
// column keys (CTreeWidget::ColumnSettingName, default "1", checked above 0), so a
// language change keeps the choice. Building the menu only sets the check marks:
// the window's state restore applies the stored values to the preview at start.
// A floating-preview change asks for a restart; Yes starts this program with "/ns"
// and quits only once that process has started, else the window stays and says so.
// Main thread; owned by the window, its actions by the window's Qt tree.
#pragma once

#include <QObject>

class CSXGUI;
class QAction;
class QMenu;
class QToolBar;

class CViewMenu : public QObject {
    Q_OBJECT
public:
    explicit CViewMenu(CSXGUI& window);

    // Adds the view menu to the window's menu bar and the zoom entries with a
    // separator to toolBar; once.
    void Build(QToolBar* toolBar);

    void Zoom(int step);
    void WrapToggled(bool on);
    void PreviewToggled(bool show);
    void PreviewFloatToggled(bool floating);
    void LineNumbersToggled(bool on);
    void SingleViewerToggled(bool on);
    void TextSnippetToggled(bool on);
    // entry: one of the column submenu's entries.
    void ResultColumnToggled(QAction* entry, bool show);
    void ColumnMenuAboutToShow(QMenu* menu);
    // The preview dock floats (true) or docks again.
    void PreviewFloated(bool floating);

private:
    QAction* AddZoom(QMenu* menu, int textId, int tipId, const char* icon,
                     const QKeySequence& keys);
    QAction* AddOption(QMenu* menu, int textId, int tipId, bool checked);
    QMenu* BuildColumnMenu(QMenu* parent);
    void AddOptions(QMenu* menu);

    CSXGUI& m_window;
};
