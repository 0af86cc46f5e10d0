// A window holding one of every kind of widget the program's style sheets dress
// (menu bar, tool bar, buttons, boxes, inputs, lists, trees, tabs, a slider, text
// in Chinese and Hebrew) and every interface, control and fallback file icon, for
// screenshots and for making Qt parse every rule of a sheet. Widgets that tests
// probe carry object names: "probeEdit" (a line edit), "probeTabs" (a tab widget
// whose first tab is selected).
#pragma once

#include <QMainWindow>
#include <QMenu>

class CGallery : public QMainWindow {
public:
    CGallery();

    // A menu with icons, a checked entry, a disabled entry, a separator and a
    // sub-menu, drawn on its own since menus are separate windows.
    QMenu* SampleMenu() const { return m_menu; }
    // Every icon at 16, 24 and 32 px, one row each, named.
    static QWidget* MakeIconSheet(const QStringList& paths);
    // The program's interface and control icons, and the fallback file icons.
    static QStringList IconPaths();

private:
    QWidget* MakeButtons();
    QWidget* MakeInputs();
    QWidget* MakeViews();

    QMenu* m_menu = nullptr;
};
