// Theme tables and style switching (see Theme.h).
#include "filetypes/Theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QPlainTextEdit>
#include <memory>

#include "desktop/Appearance.h"
#include "front/MsgLoopGlobal.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Keeps the colours and icons of the three styles in two hash tables, so a switch changes only the
// current style number and the installed sheet, not the tables. The constructor fills both tables,
// and GetIcon and GetColor look a role up under the current style. SetTheme installs the sheet,
// stores the style and then emits msgThemeChanged, which makes icons bound through BindIcon draw
// themselves again.
constexpr char kLiteSheet[] = ":/Theme/Resources/Theme/MetroLite.qss";
constexpr char kDarkSheet[] = ":/Theme/Resources/Theme/MetroDark.qss";

// The inner casts to 32 bits keep a negative number from spreading its sign over the other half.
// Style 2 with role 7 gives 0x0000000200000007, style 1 with the same role 0x0000000100000007.
quint64 Key(int style, int role) {
    return (quint64(quint32(style)) << 32) | quint32(role);
}

// One colour role across the three styles.
struct ColorRow {
    int role;
    QColor none, light, dark;
};

// Holds plain path pointers, so this namespace-scope table needs no icon objects before the
// application exists; InitIcons makes them later.
struct IconRow {
    int role;
    const char* black;  // styles 0 and 1
    const char* white;  // style 2
};

// The order of rows is free, but each role belongs here once: InitIcons inserts in order, and a
// later row would replace an earlier one of the same role.
const IconRow kIconRows[] = {
    {More, ":/ICO/Resources/more_black.svg", ":/ICO/Resources/more_white.svg"},
    {FindWholeWord, ":/ICO/Resources/find_whole_black.svg", ":/ICO/Resources/find_whole_white.svg"},
    {FindCase, ":/ICO/Resources/find_case_black.svg", ":/ICO/Resources/find_case_white.svg"},
    {FindRegex, ":/ICO/Resources/find_regex_black.svg", ":/ICO/Resources/find_regex_white.svg"},
    {FindPrevious, ":/ICO/Resources/up.svg", ":/ICO/Resources/up_white.svg"},
    {FindNext, ":/ICO/Resources/down.svg", ":/ICO/Resources/down_white.svg"},
    {SearchButton, ":/ICO/Resources/find_48.png", ":/ICO/Resources/find_white.svg"},
    {PhraseSearch, ":/ICO/Resources/double_quotes.svg", ":/ICO/Resources/double_quotes_white.svg"},
    {OperatorSearch, ":/ICO/Resources/adv_search.svg", ":/ICO/Resources/adv_search_white.svg"},
    {RegexSearch, ":/ICO/Resources/regex_search.svg", ":/ICO/Resources/regex_search_white.svg"},
    {GoBack, ":/ICO/Resources/back.svg", ":/ICO/Resources/back_white.svg"},
    {GoForward, ":/ICO/Resources/forward.svg", ":/ICO/Resources/forward_white.svg"},
    {SearchHistory, ":/ICO/Resources/history.svg", ":/ICO/Resources/history_white.svg"},
    {ToolExport, ":/ICO/Resources/csv.png", ":/ICO/Resources/csv_white.svg"},
    {ToolCopy, ":/ICO/Resources/copy.png", ":/ICO/Resources/copy_white.svg"},
    {ToolCut, ":/ICO/Resources/cut.png", ":/ICO/Resources/cut_white.svg"},
    {ToolDelete, ":/ICO/Resources/recycle.png", ":/ICO/Resources/recycle_white.svg"},
    {ToolDeleteAll, ":/ICO/Resources/clear.png", ":/ICO/Resources/clear_white.svg"},
    {ToolExplorer, ":/ICO/Resources/browse_32.png", ":/ICO/Resources/browse_32_white.svg"},
    {ToolCopyTo, ":/ICO/Resources/copy_to.ico", ":/ICO/Resources/copy_to_white.svg"},
    {ToolMoveTo, ":/ICO/Resources/move_to.png", ":/ICO/Resources/move_to_white.svg"},
    {ToolZoomIn, ":/ICO/Resources/zoomin.svg", ":/ICO/Resources/zoomin_white.svg"},
    {ToolZoomOut, ":/ICO/Resources/zoomout.svg", ":/ICO/Resources/zoomout_white.svg"},
    {ToolZoomReset, ":/ICO/Resources/zoom_reset.svg", ":/ICO/Resources/zoom_reset_white.svg"},
    {ToolSync, ":/ICO/Resources/sync.png", ":/ICO/Resources/sync_white.svg"},
    {ToolTranslate, ":/ICO/Resources/translate.png", ":/ICO/Resources/translate_white.svg"},
    {ToolGuide, ":/ICO/Resources/advace_search_guid.png",
     ":/ICO/Resources/advace_search_guid_white.svg"},
    {SaveSettings, ":/ICO/Resources/save.svg", ":/ICO/Resources/save_white.svg"},
    {MenuNewSearch, ":/ICO/Resources/new.png", ":/ICO/Resources/new_white.svg"},
    {MenuIndex, ":/ICO/Resources/index_mgr.png", ":/ICO/Resources/index_mgr_white.svg"},
    {MenuFont, ":/ICO/Resources/font.png", ":/ICO/Resources/font_white.svg"},
    {MenuHotkey, ":/ICO/Resources/hotkey.svg", ":/ICO/Resources/hotkey_white.svg"},
    {MenuBookmarks, ":/ICO/Resources/bookmark_manager.png",
     ":/ICO/Resources/bookmark_manager_white.svg"},
    {LocalLibrary, ":/ICO/Resources/books.png", ":/ICO/Resources/books_white.svg"},
    {HelpApi, ":/ICO/Resources/api.png", ":/ICO/Resources/api_white.svg"},
    {HelpSyntax, ":/ICO/Resources/adv_search_help.png",
     ":/ICO/Resources/adv_search_help_white.svg"},
    {HelpCommandLine, ":/ICO/Resources/cmd.png", ":/ICO/Resources/cmd_white.svg"},
    {HelpFeedback, ":/ICO/Resources/feedback.png", ":/ICO/Resources/feedback_white.svg"},
    {HelpAbout, ":/ICO/Resources/about.png", ":/ICO/Resources/about_white.svg"},
    {MenuLanguage, ":/ICO/Resources/global.png", ":/ICO/Resources/global_white.svg"},
    {MenuSyncAll, ":/ICO/Resources/all_sync.png", ":/ICO/Resources/all_sync_white.svg"},
    {SharedLibrary, ":/ICO/Resources/share.png", ":/ICO/Resources/share_white.svg"},
    {RemoteLibrary, ":/ICO/Resources/cloud_data.svg", ":/ICO/Resources/cloud_data_white.svg"},
    {RemoveEntry, ":/ICO/Resources/minus.png", ":/ICO/Resources/minus_white.svg"},
    {PasswordShown, ":/ICO/Resources/lock.png", ":/ICO/Resources/lock_white.svg"},
    {PasswordHidden, ":/ICO/Resources/key.png", ":/ICO/Resources/key_white.svg"},
    {AllNames, ":/ICO/Resources/all.svg", ":/ICO/Resources/all_white.svg"},
};

// GetColor returns a reference, so a miss needs an object that outlives the call; a default QColor
// is an invalid one.
const QColor& Invalid() {
    static const QColor invalid;
    return invalid;
}

const QIcon& NullIcon() {
    static const QIcon null;
    return null;
}

// A template because QAbstractButton and QAction both have setIcon but no common base class that
// declares it.
template <class Target>
void BindIcon(Target* target, int role) {
    // Looks the icon up on each run, so it gets the one of the style then in force; capturing the
    // icon itself would freeze the first.
    const auto draw = [target, role] { target->setIcon(CTheme::Instance()->GetIcon(role)); };
    draw();
    // The target is also the context object: Qt drops the connection when it is destroyed, so the
    // captured pointer is not used after that. Binding the same target again adds a second
    // connection, and the later one draws last.
    QObject::connect(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgThemeChanged, target, draw);
}

}  // namespace

CTheme::CTheme() {
    InitColors();
    InitIcons();
}

int CTheme::GetTheme() const {
    return m_nTheme;
}

int CTheme::SetTheme(int style) {
    QString family = UtilGui::GetSystemFontFamily();
    GetSettingValue(kSettingFontFamily, family);
    const QString sheet = SheetPath(style);
    UtilGui::ApplyStyleSheet(sheet, family);
    // The empty path decides, not the number: style 7 has no sheet and is stored as 0. So m_nTheme
    // stays within 0 to 2, the styles for which the tables have keys.
    m_nTheme = sheet.isEmpty() ? int(ThemeNone) : style;
    // Must follow the assignment above: directly connected slots run inside this emit and ask
    // GetIcon, which would still answer for the old style.
    emit CMsgLoopGlobal::Instance()->msgThemeChanged();
    return m_nTheme;
}

QString CTheme::SheetPath(int style) {
    if (style == ThemeLight) {
        return QString::fromLatin1(kLiteSheet);
    }
    return style == ThemeDark ? QString::fromLatin1(kDarkSheet) : QString();
}

// The reference points into a table that is not changed after construction, so it stays valid as
// long as the theme object. It does not follow a switch, though: a caller that keeps it still
// holds the icon of the earlier style.
const QIcon& CTheme::GetIcon(int role) const {
    const auto found = m_icons.constFind(Key(m_nTheme, role));
    // Both branches are const references of the same type, so no temporary is made that would
    // dangle after the return.
    return found == m_icons.constEnd() ? NullIcon() : found.value();
}

void CTheme::Bind(QAbstractButton* button, int role) {
    BindIcon(button, role);
}

void CTheme::Bind(QAction* action, int role) {
    BindIcon(action, role);
}

const QColor& CTheme::GetColor(int role) const {
    const auto found = m_colors.constFind(Key(m_nTheme, role));
    return found == m_colors.constEnd() ? Invalid() : found.value();
}

void CTheme::InitColors() {
    // The editor palette of the platform, taken once: the "captured" colours.
    const auto editor = std::make_unique<QPlainTextEdit>();
    // A copy by value: the editor is destroyed at the end of this function, and a later change of
    // the platform's palette does not reach the table.
    const QPalette palette = editor->palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    // Local, unlike the icon table, because some cells come from the captured palette.
    // CurrentLineText and the three Base roles hold such a colour for every style, so they look
    // the same after a switch.
    const ColorRow rows[] = {
        {Foreground, QColor(0, 0, 0), QColor(5, 5, 5), QColor(255, 255, 255)},
        {HitText, Qt::blue, Qt::blue, Qt::cyan},
        {LinkText, Qt::blue, Qt::blue, QColor("#39a5dd")},
        {PaneBackground, window, Qt::white, QColor("#1d1d1d")},
        {PaneText, QColor("#3399cc"), QColor("#3399cc"), QColor("#3399cc")},
        {CurrentLineBackground, QColor("#66ccff"), QColor("#dcedf5"), QColor("#3e4f5e")},
        {CurrentLineText, windowText, windowText, windowText},
        {BaseA, window, window, window},
        {HitPrimary, Qt::blue, Qt::blue, Qt::cyan},
        {BaseB, window, window, window},
        {HitSecondary, Qt::red, Qt::red, Qt::red},
        {BaseC, window, window, window},
        {Shade1, QColor("#cee5f7"), QColor("#cee5f7"), QColor("#676767")},
        {Shade2, QColor("#c4c4c4"), QColor("#c4c4c4"), QColor("#444444")},
        {Shade3, QColor("#cccccc"), QColor("#cccccc"), QColor("#444444")},
        {Shade4, QColor("#e8e8e8"), QColor("#e8e8e8"), QColor("#444444")},
        {Shade5, QColor("#dddddd"), QColor("#dddddd"), QColor("#484848")},
    };
    // Spreads each row over three keys: HitText, role 3, is stored as blue under styles 0 and 1
    // and as cyan under style 2.
    for (const ColorRow& row : rows) {
        m_colors.insert(Key(ThemeNone, row.role), row.none);
        m_colors.insert(Key(ThemeLight, row.role), row.light);
        m_colors.insert(Key(ThemeDark, row.role), row.dark);
    }
}

void CTheme::InitIcons() {
    for (const IconRow& row : kIconRows) {
        // The dark drawing is entered under both style 0 and style 1, so GetIcon needs no special
        // case for the style without a sheet. QIcon loads a file on demand, so a wrong path does
        // not show here but as an empty drawing later.
        m_icons.insert(Key(ThemeNone, row.role), QIcon(row.black));
        m_icons.insert(Key(ThemeLight, row.role), QIcon(row.black));
        m_icons.insert(Key(ThemeDark, row.role), QIcon(row.white));
    }
}
