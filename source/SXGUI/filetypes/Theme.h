// The look in force and what it means for widgets that paint parts of themselves.
// CTheme holds the current style (0 none, 1 light, 2 dark), installs its style
// sheet and application font on SetTheme, and answers colour and icon roles for the
// current style from two tables filled once at construction for all three styles.
// A table key is the style in the upper 32 bits and the role in the lower 32 bits;
// a role missing from a table gives an invalid colour or a null icon.
// An icon role's drawing is dark in styles 0 and 1 and light in style 2; Bind keeps
// a button's or action's icon in step with every switch.
//
// Made on first use (after the application object: construction makes a widget to
// capture the editor palette). Main thread only; only creation is locked.
#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>

#include "core/Singleton.h"

class QAbstractButton;
class QAction;

enum ThemeStyle { ThemeNone = 0, ThemeLight = 1, ThemeDark = 2 };

enum ThemeIconRole {
    More = 1,
    FindWholeWord = 2,
    FindCase = 3,
    FindRegex = 4,
    FindPrevious = 5,  // the find bar's arrows
    FindNext = 6,
    SearchButton = 7,  // the search button's magnifier
    PhraseSearch = 8,  // the search-type box's entries
    OperatorSearch = 9,
    RegexSearch = 10,
    GoBack = 11,  // the view history's and the type chooser's arrows
    GoForward = 12,
    SearchHistory = 13,  // the toolbar's buttons
    ToolExport = 14,
    ToolCopy = 15,
    ToolCut = 16,
    ToolDelete = 17,
    ToolDeleteAll = 18,
    ToolExplorer = 19,
    ToolCopyTo = 20,
    ToolMoveTo = 21,
    ToolZoomIn = 22,
    ToolZoomOut = 23,
    ToolZoomReset = 24,
    ToolSync = 25,
    ToolTranslate = 26,
    ToolGuide = 27,
    SaveSettings = 28,   // the small settings dialogs' save button
    MenuNewSearch = 29,  // entries of the window's menus
    MenuIndex = 30,
    MenuFont = 31,
    MenuHotkey = 32,
    MenuBookmarks = 33,
    LocalLibrary = 34,  // also the library manager's rows
    HelpApi = 35,
    HelpSyntax = 36,
    HelpCommandLine = 37,
    HelpFeedback = 38,
    HelpAbout = 39,
    MenuLanguage = 40,
    MenuSyncAll = 41,
    SharedLibrary = 42,
    RemoteLibrary = 43,
    RemoveEntry = 44,  // the minus buttons of lists
    PasswordShown = 45,
    PasswordHidden = 46,
    AllNames = 47,  // the name box's "all names" entry
};

enum ThemeColorRole {
    Foreground = 2,
    HitText = 3,
    LinkText = 4,
    PaneBackground = 5,
    PaneText = 6,
    CurrentLineBackground = 7,
    CurrentLineText = 8,
    BaseA = 9,
    HitPrimary = 10,
    BaseB = 11,
    HitSecondary = 12,
    BaseC = 13,
    Shade1 = 14,
    Shade2 = 15,
    Shade3 = 16,
    Shade4 = 17,
    Shade5 = 18,
};

class CTheme : public QObject, public CSingleton<CTheme> {
public:
    CTheme();

    int GetTheme() const;
    // Applies style 1 or 2 (any other value becomes 0: no sheet), stores it,
    // emits CMsgLoopGlobal::msgThemeChanged (also when nothing changed) and
    // returns the style now in force.
    int SetTheme(int style);
    const QIcon& GetIcon(int role) const;
    // Draws the icon of button (or action) in role now and again after every
    // switch of style, for as long as it lives.
    static void Bind(QAbstractButton* button, int role);
    static void Bind(QAction* action, int role);
    const QColor& GetColor(int role) const;
    // The resource path of the style sheet of style 1 or 2; empty for any other.
    static QString SheetPath(int style);

private:
    void InitColors();
    void InitIcons();

    int m_nTheme = ThemeNone;
    QHash<quint64, QIcon> m_icons;
    QHash<quint64, QColor> m_colors;
};
