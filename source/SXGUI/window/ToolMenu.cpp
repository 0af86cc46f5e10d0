// The tool menu and its preferences (see ToolMenu.h).
#include "window/ToolMenu.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QToolBar>

#include "core/AppPath.h"
#include "desktop/Appearance.h"
#include "desktop/AutoStart.h"
#include "desktop/ShellContextMenuHelper.h"
#include "desktop/UtilGui.h"
#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "search/SearchHit.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/SystemUtil.h"
#include "window/FontConfigDlg.h"
#include "window/IndexActions.h"
#include "window/InputHistory.h"
#include "window/SXGUI.h"
#include "window/SettingFlag.h"
#include "window/TrayHost.h"
#include "window/WindowSettingNames.h"
#include "window/YesNoQuestion.h"

namespace {

// The argument of the autostart entry: start hidden in the tray.
constexpr char kAutoStartArgument[] = "/a";

// The object name is made from the text id, such as act1216 for 1216, so it stays the same in
// every language.
QAction* NamedAction(QMenu* menu, int textId) {
    QAction* action = menu->addAction(ListText(textId));
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    return action;
}

}  // namespace

CToolMenu::CToolMenu(CSXGUI& window, CIndexActions& indexActions)
    : QObject(&window), m_window(window), m_indexActions(indexActions) {}

// Fills the menu from top to bottom. The order matters beyond looks: the stored search type can be
// checked only once its entries exist, and the toolbar comes last because it reuses the translate
// and search guide actions made on the way.
void CToolMenu::Build() {
    QMenu* menu = m_window.menuBar()->addMenu(ListText(1037));
    menu->setObjectName(QStringLiteral("menuTool"));
    AddSearchTypes(menu);
    // Checking an entry from code does not emit the group's triggered signal, so restoring the
    // stored type does not run onActSearchType.
    CheckSearchType(CInputHistory::StoredSearchType());
    menu->addSeparator();
    AddInverse(menu);
    menu->addSeparator();
    AddSearchGuide(menu);
    menu->addSeparator();
    menu->addMenu(m_indexActions.BuildMenu());
    menu->addSeparator();
    menu->addMenu(BuildLanguageMenu(menu));
    AddTranslate(menu);
    menu->addMenu(BuildStyleMenu(menu));
    AddTrayHotkey(menu);
    AddPreferences(menu);
    MakeFitDpiToggle();
    // Found by object name; without such a toolbar the menu is still complete and only the buttons
    // are left out.
    if (auto* toolBar = m_window.findChild<QToolBar*>(QStringLiteral("Toolbar"))) {
        m_indexActions.AddSyncButton(toolBar);
        toolBar->addAction(m_actTranslate);
        toolBar->addAction(m_actAdvSearchGuide);
    }
}

void CToolMenu::AddTranslate(QMenu* menu) {
    m_actTranslate = NamedAction(menu, 1216);
    m_actTranslate->setIcon(QIcon(QStringLiteral(":/ICO/Resources/translate.png")));
    m_actTranslate->setStatusTip(ListText(1217));
    m_actTranslate->setCheckable(true);
    // toggled fires on every change of state, whether by a click or by setChecked from code;
    // triggered would report only the user's choice.
    connect(m_actTranslate, &QAction::toggled, &m_window, &CSXGUI::onActIsTranslate);
}

// Off while the window does not go to the tray (the system-tray toggle).
void CToolMenu::AddTrayHotkey(QMenu* menu) {
    m_actTrayHotkey = NamedAction(menu, 1222);
    m_actTrayHotkey->setIcon(QIcon(QStringLiteral(":/ICO/Resources/hotkey.svg")));
    m_actTrayHotkey->setStatusTip(ListText(1223));
    // With nothing stored the fallback "1" counts, so the hotkey entry starts enabled.
    m_actTrayHotkey->setEnabled(IsSettingOn(kSettingSystemTray, "1"));
    connect(m_actTrayHotkey, &QAction::triggered, &m_window, &CSXGUI::onActSetTrayHotkey);
}

void CToolMenu::AddSearchTypes(QMenu* menu) {
    // An action group is exclusive by default, so checking one type unchecks the others.
    m_actGroupSearchType = new QActionGroup(&m_window);
    const struct {
        int textId;
        int tipId;
        SearchType type;
    } entries[] = {
        {1258, 1259, SEARCH_OPERATOR}, {1123, 1124, SEARCH_PHRASE}, {1388, 1389, SEARCH_REGEX}};
    for (const auto& entry : entries) {
        QAction* action = NamedAction(menu, entry.textId);
        action->setStatusTip(ListText(entry.tipId));
        action->setCheckable(true);
        // The type travels as the action's data; CheckSearchType finds entries by it and
        // SearchTypeChosen reads it back.
        action->setData(static_cast<int>(entry.type));
        m_actGroupSearchType->addAction(action);
    }
    connect(m_actGroupSearchType, &QActionGroup::triggered, &m_window, &CSXGUI::onActSearchType);
}

// A type that no entry carries leaves the present check as it is.
void CToolMenu::CheckSearchType(int type) {
    for (QAction* entry : m_actGroupSearchType->actions()) {
        if (entry->data().toInt() == type) {
            entry->setChecked(true);
        }
    }
}

QAction* CToolMenu::AddInverse(QMenu* menu) {
    QAction* inverse = NamedAction(menu, 1384);
    inverse->setStatusTip(QStringLiteral("Files that do not match search pattern."));
    inverse->setCheckable(true);
    const bool on = IsSettingOn(kSettingInverseMatch, "0");
    inverse->setChecked(on);
    // The window is told directly, since setChecked does not emit triggered and InverseToggled
    // therefore does not run for the stored state.
    m_window.SetInverse(on);
    connect(inverse, &QAction::triggered, this, &CToolMenu::InverseToggled);
    return inverse;
}

void CToolMenu::AddSearchGuide(QMenu* menu) {
    QAction* guide = NamedAction(menu, 1397);
    // Kept for Build, which puts the same action on the toolbar.
    m_actAdvSearchGuide = guide;
    guide->setIcon(QIcon(QStringLiteral(":/ICO/Resources/advace_search_guid.png")));
    guide->setStatusTip(ListText(1398));
    connect(guide, &QAction::triggered, &m_window, &CSXGUI::onActAdvSearchGuide);
}

// The entries show the language names exactly as the catalogue gives them. Their text also serves
// as the key: CheckCurrentLanguage compares it and LanguageChosen hands it to SetLanguage.
QMenu* CToolMenu::BuildLanguageMenu(QMenu* parent) {
    auto* menu = new QMenu(ListText(1118), parent);
    menu->setObjectName(QStringLiteral("menuLanguage"));
    menu->setIcon(QIcon(QStringLiteral(":/ICO/Resources/global.png")));
    menu->menuAction()->setStatusTip(ListText(1119));
    m_actGroupLanguage = new QActionGroup(menu);
    QStringList languages;
    // Without a catalogue the list stays empty and the menu has no entries.
    if (CLanguage* catalogue = CLanguage::Instance()) {
        catalogue->GetLanguages(languages);
    }
    for (const QString& language : languages) {
        QAction* entry = menu->addAction(language);
        entry->setCheckable(true);
        m_actGroupLanguage->addAction(entry);
    }
    CheckCurrentLanguage();
    connect(m_actGroupLanguage, &QActionGroup::triggered, &m_window, &CSXGUI::onActLanguage);
    return menu;
}

// Brings the check marks in line with the language in force. When that cannot be told, they stay
// as they are.
void CToolMenu::CheckCurrentLanguage() {
    QString current;
    if (CLanguage::Instance() == nullptr || !CLanguage::Instance()->GetLanguage(current)) {
        return;
    }
    for (QAction* entry : m_actGroupLanguage->actions()) {
        entry->setChecked(entry->text() == current);
    }
}

QMenu* CToolMenu::BuildStyleMenu(QMenu* parent) {
    auto* menu = new QMenu(ListText(1262), parent);
    menu->setObjectName(QStringLiteral("menuStyle"));
    menu->setIcon(QIcon(QStringLiteral(":/ICO/Resources/theme.png")));
    menu->menuAction()->setStatusTip(ListText(1263));
    m_actGroupUiStyle = new QActionGroup(menu);
    const int current = CTheme::Instance()->GetTheme();
    for (const int style : {0, 1, 2}) {
        // The text ids follow the style numbers: style 0 takes 1264 and style 2 takes 1266, which
        // also makes its object name act1266.
        QAction* entry = NamedAction(menu, 1264 + style);
        entry->setCheckable(true);
        entry->setData(style);
        entry->setChecked(style == current);
        m_actGroupUiStyle->addAction(entry);
    }
    connect(m_actGroupUiStyle, &QActionGroup::triggered, &m_window, &CSXGUI::onActUiStyle);
    return menu;
}

// The state is set before the action is returned, so callers that connect toggled afterwards get
// no signal for the starting value.
QAction* CToolMenu::AddToggle(QMenu* menu, int textId, int tipId, bool checked) {
    QAction* toggle = NamedAction(menu, textId);
    toggle->setStatusTip(ListText(tipId));
    toggle->setCheckable(true);
    toggle->setChecked(checked);
    return toggle;
}

void CToolMenu::AddPreferences(QMenu* menu) {
    QAction* font = NamedAction(menu, 1350);
    font->setIcon(QIcon(QStringLiteral(":/ICO/Resources/font.png")));
    font->setStatusTip(ListText(1351));
    connect(font, &QAction::triggered, &m_window, &CSXGUI::onActSetFont);
    QAction* tray = AddToggle(menu, 1210, 1211, IsSettingOn(kSettingSystemTray, "1"));
    connect(tray, &QAction::toggled, &m_window, &CSXGUI::onSystemTray);
    QAction* autoStart = AddToggle(menu, 1347, 1348, IsAutoStartEnabled());
    connect(autoStart, &QAction::toggled, &m_window, &CSXGUI::onActAutoStart);
    AddContextMenuToggle(menu);
}

void CToolMenu::AddContextMenuToggle(QMenu* menu) {
    CShellContextMenuHelper entry{QString()};
    if (!entry.IsSupported()) {
        // Leaves m_pContextMenu unassigned; the code that uses it is reached through the
        // connections made further down.
        return;
    }
    m_pContextMenu = AddToggle(menu, 1207, 1208, entry.IsEnabled());
    // Replaces the tip set by AddToggle: text 1208 has a place for the entry's name, text 1209.
    m_pContextMenu->setStatusTip(ListText(1208).arg(ListText(1209)));
    // Asks again each time the menu opens, because the entry can be installed or removed outside
    // this program.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // Without the blocker a corrected check mark would emit toggled and be handled as if the
        // user had asked for the change.
        const QSignalBlocker blocker(m_pContextMenu);
        m_pContextMenu->setChecked(CShellContextMenuHelper{QString()}.IsEnabled());
    });
    connect(m_pContextMenu, &QAction::toggled, &m_window, &CSXGUI::onContentMenu);
}

// Placed in no menu: program start reads the setting.
void CToolMenu::MakeFitDpiToggle() {
    auto* fitDpi = new QAction(ListText(1285), &m_window);
    fitDpi->setObjectName(QStringLiteral("act1285"));
    fitDpi->setStatusTip(ListText(1286));
    fitDpi->setCheckable(true);
    // Set before the connect below, so the stored value does not reach onActFitDpi.
    fitDpi->setChecked(IsSettingOn(kSettingFitDpi, "1"));
    connect(fitDpi, &QAction::toggled, &m_window, &CSXGUI::onActFitDpi);
}

// Stores the type and gives it to the window before StopSearchAndClear runs, so whatever follows
// the clearing finds the new type in place.
void CToolMenu::SearchTypeChosen(QAction* entry) {
    const QString text = entry->data().toString();
    const int type = entry->data().toInt();
    entry->setChecked(true);
    SetSettingValue(QString::fromLatin1(kSettingSearchType), text);
    m_window.setSearchType(type);
    m_window.m_nSearchType = type;
    m_window.StopSearchAndClear();
}

// A choice in the toolbar's box. While the window is hidden or still being set up
// (its stored type is put back once the indexes have loaded) nothing is reset.
void CToolMenu::SearchTypeBoxChanged(int index) {
    QComboBox* box = m_window.m_comboSearchType;
    // The type is the item's data, not its position in the box; the two need not be equal.
    const QVariant data = box->itemData(index, Qt::UserRole);
    const int type = data.toInt();
    // Setting, menu check and window's type are updated even when the method returns early below;
    // only the steps after that return are held back.
    SetSettingValue(QString::fromLatin1(kSettingSearchType), data.toString());
    {
        const QSignalBlocker blocker(&m_window);
        CheckSearchType(type);
    }
    m_window.m_nSearchType = type;
    if (m_window.isHidden() || !m_window.IsIndexLoaded()) {
        return;
    }
    if (type == SEARCH_REGEX) {
        // onSearchFilter is called only while the filter is hidden; one that is already open is
        // left alone.
        if (m_window.m_widgetFilter->isHidden()) {
            m_window.onSearchFilter();
        }
        m_window.onShowMsgBox(1393, false);
    }
    m_window.StopSearchAndClear();
}

// Window and setting both hold the new state before the present search is stopped and cleared.
void CToolMenu::InverseToggled(bool on) {
    m_window.SetInverse(on);
    StoreSettingFlag(kSettingInverseMatch, on);
    m_window.StopSearchAndClear();
}

void CToolMenu::LanguageChosen(QAction* entry) {
    const QString language = entry->text();
    if (CLanguage::Instance() == nullptr || !CLanguage::Instance()->SetLanguage(language)) {
        // The click has already checked the refused entry, so the mark has to be put back to the
        // language in force.
        CheckCurrentLanguage();
        return;
    }
    // Reached only once the catalogue has accepted the language, so a refused one is not stored.
    SetSettingValue(QString::fromLatin1(kSettingLanguage), language);
    entry->setChecked(true);
    RestartIfAgreed(1016, ListText(1120).arg(language));
}

void CToolMenu::StyleChosen(QAction* entry) {
    // The window and the setting take the number SetTheme returns, not the one asked for. It is
    // assigned before ApplyTheme runs.
    m_window.m_nUiStyle = CTheme::Instance()->SetTheme(entry->data().toInt());
    m_window.ApplyTheme();
    SetSettingValue(QString::fromLatin1(kSettingUiTheme), QString::number(m_window.m_nUiStyle));
}

void CToolMenu::ChooseFont() {
    // The system's family stands in when no font has been stored yet.
    QString stored = UtilGui::GetSystemFontFamily();
    GetSettingValue(QString::fromLatin1(kSettingFontFamily), stored);
    QString family = stored;
    CFontConfigDlg dialog(family, &m_window);
    dialog.exec();
    // The outcome is judged by the family alone, not by how the dialog ended. An unchanged one is
    // neither stored nor followed by the restart question; with no font stored yet, that includes
    // picking the system's own family.
    if (family == stored) {
        return;
    }
    SetSettingValue(QString::fromLatin1(kSettingFontFamily), family);
    RestartIfAgreed(1016, ListText(1349).arg(family));
}

void CToolMenu::SystemTrayToggled(bool on) {
    StoreSettingFlag(kSettingSystemTray, on);
    // The hotkey entry follows the tray switch at once, as AddTrayHotkey did for the stored state.
    m_actTrayHotkey->setEnabled(on);
}

void CToolMenu::AutoStartToggled(bool on) {
    if (!on) {
        SetAutoStart(false, QString());
    } else if (!IsAutoStartEnabled()) {
        // Reached only when no autostart entry is enabled, so an existing one is not written
        // again.
        SetAutoStart(true, QString::fromLatin1(kAutoStartArgument));
    }
}

// Runs the separate sxcontextmenu program to do the work: "/se" with the entry's name, text 1209,
// to switch it on, and "/sd" to switch it off.
void CToolMenu::ContextMenuToggled(bool on) {
    StoreSettingFlag(kSettingContextMenu, on);
    const QString installer = JoinPath(GetProgramDir(), QStringLiteral("sxcontextmenu"), false);
    UtilGui::RunWithSudo(on ? QStringList{installer, QStringLiteral("/se"), ListText(1209)}
                            : QStringList{installer, QStringLiteral("/sd")});
    // The installed files tell what became of it.
    const QSignalBlocker blocker(m_pContextMenu);
    // If the run changed nothing, the check mark goes back to the real state; the blocker keeps
    // this correction from emitting toggled and starting another run.
    m_pContextMenu->setChecked(CShellContextMenuHelper{QString()}.IsEnabled());
}

void CToolMenu::FitDpiToggled(bool on) {
    StoreSettingFlag(kSettingFitDpi, on);
    // Scaling is settled before the application object is made, so a running instance cannot take
    // up the change.
    RestartIfAgreed(1281, ListText(1287));
}

// Yes: a new instance with "/ns", and this one quits through the window's quit,
// which keeps its histories and state.
void CToolMenu::RestartIfAgreed(int titleId, const QString& text) {
    // Any other answer leaves this instance running. The callers here store their setting first,
    // so the choice is kept either way.
    if (YesNoQuestion{QMessageBox::Information, ListText(titleId), text, 1125, 1126}.Ask()) {
        m_window.m_pTray->StartNewInstance();
        m_window.onQuit();
    }
}
