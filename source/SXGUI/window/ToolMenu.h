// The tool menu of the main window and its preferences. The menu holds, in order:
// the search types (with operators, phrase, regular expression), the inverse
// match, the index-management submenu (CIndexActions), the language submenu, the
// translation panel, the style submenu, the tray hot key (off while the window does
// not go to the tray), the font, closing to the tray, starting at login and, on
// desktops that have one, the file manager's context-menu entry; the toolbar gets
// the sync button, the translation toggle and the search guide. A hidden fit-to-DPI
// toggle belongs to the window.
//
// Settings (see SettingNames.h): search type ("1", "2", "4"), inverse match
// ("1"/"0"), language (display name), style ("0" none, "1" light, "2" dark),
// font family, system tray ("1"/"0"), fit to DPI ("1"/"0"). Starting at login is
// the autostart entry itself (SetAutoStart, with "/a"). The context-menu entry's
// check mark is the installed files (CShellContextMenuHelper), read when the menu
// is built and each time it opens; toggling stores the choice ("1"/"0") and runs
// the installer sxcontextmenu beside the program with administrator rights
// (CSudo) with "/se" and the menu text, or "/sd". Nothing is installed unasked,
// also as root.
// At once: search type and inverse match (the running search stops, the list
// clears), style, system tray (read when the window is next closed), autostart.
// After a restart the user agrees to: language, font, fit to DPI; the restart
// starts this program's own file with "/ns" (CTrayHost::StartNewInstance) and
// quits through the window's quit.
// Every entry gets its state before its signal is connected, so building runs no
// handler; the stored search type's entry starts checked. Main thread; owned by the window, its
// actions by the window's Qt tree.
#pragma once

#include <QObject>

class CIndexActions;
class CSXGUI;
class QAction;
class QActionGroup;
class QMenu;

class CToolMenu : public QObject {
    Q_OBJECT
public:
    CToolMenu(CSXGUI& window, CIndexActions& indexActions);

    // Adds the tool menu to the window's menu bar and the sync button to its toolbar.
    void Build();
    // Checks the search-type entry of type (none for a type the menu lacks).
    void CheckSearchType(int type);

    void SearchTypeChosen(QAction* entry);
    // index: the chosen entry of the toolbar's search-type box.
    void SearchTypeBoxChanged(int index);
    void InverseToggled(bool on);
    void LanguageChosen(QAction* entry);
    void StyleChosen(QAction* entry);
    void ChooseFont();
    void SystemTrayToggled(bool on);
    void AutoStartToggled(bool on);
    void ContextMenuToggled(bool on);
    void FitDpiToggled(bool on);

    // The translation toggle (its panel: CTranslatorDock).
    QAction* TranslateAction() const { return m_actTranslate; }

private:
    void AddSearchTypes(QMenu* menu);
    QAction* AddInverse(QMenu* menu);
    void AddSearchGuide(QMenu* menu);
    QMenu* BuildLanguageMenu(QMenu* parent);
    QMenu* BuildStyleMenu(QMenu* parent);
    void AddPreferences(QMenu* menu);
    void AddTranslate(QMenu* menu);
    void AddTrayHotkey(QMenu* menu);
    QAction* AddToggle(QMenu* menu, int textId, int tipId, bool checked);
    void AddContextMenuToggle(QMenu* menu);
    void MakeFitDpiToggle();
    void RestartIfAgreed(int titleId, const QString& text);
    void CheckCurrentLanguage();

    CSXGUI& m_window;
    CIndexActions& m_indexActions;
    QActionGroup* m_actGroupSearchType = nullptr;
    QActionGroup* m_actGroupLanguage = nullptr;
    QActionGroup* m_actGroupUiStyle = nullptr;
    QAction* m_pContextMenu = nullptr;
    QAction* m_actTranslate = nullptr;
    QAction* m_actTrayHotkey = nullptr;
    QAction* m_actAdvSearchGuide = nullptr;
};
