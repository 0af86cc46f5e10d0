// The window's themed toolbar and menu icons (see WindowIcons.h).
#include "window/WindowIcons.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "filetypes/Theme.h"

namespace {

// The toolbar's buttons and the menus' entries by action or menu name, drawn in the
// style in force.
struct ThemedEntry {
    // The Qt object name of an action or a menu. Names such as "act1260" are built from a text id
    // where the action is made, so a changed id there must be changed here too, or the entry
    // silently loses its themed icon.
    const char* name;
    // The icon role handed to CTheme::GetIcon.
    int role;
};
// Roles may repeat, since entries can share a picture: "actSyncButton" and "act1146" both use
// ToolSync. Names should not repeat, because a later row would overwrite the icon set by an
// earlier one.
constexpr ThemedEntry kThemedEntries[] = {{"act1260", GoBack},
                                          {"act1261", GoForward},
                                          {"act1437", SearchHistory},
                                          {"actExport", ToolExport},
                                          {"actCopy", ToolCopy},
                                          {"actCut", ToolCut},
                                          {"actDelete", ToolDelete},
                                          {"actDeleteAll", ToolDeleteAll},
                                          {"actExplorer", ToolExplorer},
                                          {"actCopyTo", ToolCopyTo},
                                          {"actMoveTo", ToolMoveTo},
                                          {"act1187", ToolZoomIn},
                                          {"act1189", ToolZoomOut},
                                          {"act1191", ToolZoomReset},
                                          {"actSyncButton", ToolSync},
                                          {"act1216", ToolTranslate},
                                          {"act1397", ToolGuide},
                                          {"act1146", ToolSync},
                                          {"actNewSearch", MenuNewSearch},
                                          {"menuIndex", MenuIndex},
                                          {"act1350", MenuFont},
                                          {"act1222", MenuHotkey},
                                          {"actBookmarkMgr", MenuBookmarks},
                                          {"actLibraryMgr", LocalLibrary},
                                          {"act1392", HelpApi},
                                          {"act1267", HelpSyntax},
                                          {"act1127", HelpCommandLine},
                                          {"act1044", HelpFeedback},
                                          {"act1046", HelpAbout},
                                          {"menuLanguage", MenuLanguage},
                                          {"actSyncAll", MenuSyncAll},
                                          {"actSyncFolder", ToolExplorer}};

}  // namespace

// Can be called again at any time, for instance after a style change: each call asks the theme
// anew and replaces the icons. findChild searches the whole tree below the window, so entries
// inside submenus are found as well.
void DrawWindowIcons(QWidget* window) {
    const CTheme* theme = CTheme::Instance();
    for (const ThemedEntry& entry : kThemedEntries) {
        const QLatin1String name(entry.name);
        // Menus are tried first because a QMenu is not a QAction: its icon sits on its
        // menuAction(), which does not carry the menu's object name. For "menuIndex" the menu is
        // found and its action used; for "actCopy" no menu matches and the action itself is looked
        // up.
        auto* menu = window->findChild<QMenu*>(name);
        // A name found neither way gives null and is skipped without a message.
        if (QAction* action = menu ? menu->menuAction() : window->findChild<QAction*>(name)) {
            action->setIcon(theme->GetIcon(entry.role));
        }
    }
}
