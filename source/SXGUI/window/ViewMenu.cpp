// The view menu (see ViewMenu.h).
#include "window/ViewMenu.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QToolBar>

#include "analytics/GAnalytics.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"
#include "preview/FileViewerMgr.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/SettingFlag.h"
#include "window/TrayHost.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"
#include "window/WindowState.h"
#include "window/YesNoQuestion.h"

namespace {

// The new window could not be started: the floating preview waits for the next start.
constexpr int kTextRestartFailed = 1520;

void SendFeature(const char* action) {
    GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QString::fromLatin1(action));
}

}  // namespace

// The window is both QObject parent and reference: it deletes this object along with its other
// children, so m_window stays usable for the object's life.
CViewMenu::CViewMenu(CSXGUI& window) : QObject(&window), m_window(window) {}

// Menu and toolbar share the same zoom actions, so a changed icon, text or enabled state shows in
// both places. The signals go to slots of the window, not straight to the methods below.
void CViewMenu::Build(QToolBar* toolBar) {
    QMenu* menu = m_window.menuBar()->addMenu(ListText(1193));
    menu->setObjectName(QStringLiteral("menuView"));
    QAction* zoomIn = AddZoom(menu, 1187, 1188, ":/ICO/Resources/zoomin.svg",
                              QKeySequence(Qt::CTRL | Qt::Key_Up));
    QAction* zoomOut = AddZoom(menu, 1189, 1190, ":/ICO/Resources/zoomout.svg",
                               QKeySequence(Qt::CTRL | Qt::Key_Down));
    QAction* zoomReset = AddZoom(menu, 1191, 1192, ":/ICO/Resources/zoom_reset.svg",
                                 QKeySequence(QStringLiteral("Ctrl+O")));
    connect(zoomIn, &QAction::triggered, &m_window, &CSXGUI::onActZoomIn);
    connect(zoomOut, &QAction::triggered, &m_window, &CSXGUI::onActZoomOut);
    connect(zoomReset, &QAction::triggered, &m_window, &CSXGUI::onActZoomReset);
    menu->addSeparator();
    AddOptions(menu);
    menu->addMenu(BuildColumnMenu(menu));
    toolBar->addActions({zoomIn, zoomOut, zoomReset});
    toolBar->addSeparator();
    // Without a dock there is nothing to float, so the connection is skipped. A dock must
    // therefore exist before Build runs, or its floating goes unnoticed.
    if (m_window.m_fileViwerDockWdg != nullptr) {
        connect(m_window.m_fileViwerDockWdg, &QDockWidget::topLevelChanged, &m_window,
                &CSXGUI::onPreviewFloat);
    }
}

// The action belongs to the window and not to the menu, as the toolbar uses it too. Its object
// name, such as "act1187" for text 1187, is how DrawWindowIcons finds it to replace the icon given
// here.
QAction* CViewMenu::AddZoom(QMenu* menu, int textId, int tipId, const char* icon,
                            const QKeySequence& keys) {
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), ListText(textId), &m_window);
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    action->setStatusTip(ListText(tipId));
    action->setShortcut(keys);
    menu->addAction(action);
    return action;
}

// Returns the action unconnected, with its check mark already set. Callers connect toggled only
// afterwards, so the initial state does not run a slot that would store the setting or open a
// message box. A tipId of 0 means no status tip.
QAction* CViewMenu::AddOption(QMenu* menu, int textId, int tipId, bool checked) {
    auto* action = new QAction(ListText(textId), &m_window);
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    if (tipId != 0) {
        action->setStatusTip(ListText(tipId));
    }
    action->setCheckable(true);
    action->setChecked(checked);
    menu->addAction(action);
    return action;
}

// Each option's check mark comes from the store before its slot is connected.
void CViewMenu::AddOptions(QMenu* menu) {
    CSXGUI& w = m_window;
    QAction* preview =
        AddOption(menu, 1212, 1213, IsSettingOn(CWindowState::kSettingPreviewShown, "1"));
    // The default goes in before the lookup, so it stands when the store has no value to put
    // there.
    QString wrap = QStringLiteral("1");
    GetSettingValue(QString::fromLatin1(kSettingPreviewWordWrap), wrap);
    // Only the number 1 checks the entry: "0", "2" and text that is not a number all leave it
    // unchecked.
    QAction* wordWrap = AddOption(menu, 1194, 0, wrap.toUInt() == 1);
    wordWrap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction* floating = AddOption(menu, 1382, 1382, IsSettingOn(kSettingFloatPreview, "0"));
    QAction* lines = AddOption(menu, 1288, 1289, IsSettingOn(kSettingLineNumbers, "1"));
    QAction* single = AddOption(menu, 1331, 1331, IsSettingOn(kSettingSingleViewer, "1"));
    QAction* snippet = AddOption(menu, 1332, 1332, IsSettingOn(kSettingShowTextSnippet, "1"));
    connect(preview, &QAction::toggled, &w, &CSXGUI::onActIsPreview);
    connect(wordWrap, &QAction::toggled, &w, &CSXGUI::onActWrap);
    connect(floating, &QAction::toggled, &w, &CSXGUI::onActIsPreviewFloat);
    connect(lines, &QAction::toggled, &w, &CSXGUI::onActShowTextLineNumber);
    connect(single, &QAction::toggled, &w, &CSXGUI::onActSingleViwer);
    connect(snippet, &QAction::toggled, &w, &CSXGUI::onActShowTextSnippet);
}

// Each entry carries its column number as data, apart from its text id. ResultColumnToggled and
// ColumnMenuAboutToShow turn that number into the setting's key, so an entry without it would act
// on the wrong column.
QMenu* CViewMenu::BuildColumnMenu(QMenu* parent) {
    auto* menu = new QMenu(ListText(1214), parent);
    menu->setObjectName(QStringLiteral("menuResultColumn"));
    menu->menuAction()->setStatusTip(ListText(1215));
    const struct {
        int textId;
        int column;
    } entries[] = {{1006, CTreeWidget::ColTime},
                   {1004, CTreeWidget::ColFolder},
                   {1005, CTreeWidget::ColType},
                   {1007, CTreeWidget::ColSize}};
    for (const auto& entry : entries) {
        // Checked is only a starting value; the stored visibility replaces it when the submenu is
        // about to open.
        QAction* action = AddOption(menu, entry.textId, 0, true);
        action->setData(entry.column);
        connect(action, &QAction::toggled, &m_window, &CSXGUI::onActSetResultColumn);
    }
    connect(menu, &QMenu::aboutToShow, &m_window, &CSXGUI::onAboutToShowMenuResultColumn);
    return menu;
}

void CViewMenu::Zoom(int step) {
    m_window.m_fileViewerMgr->Zoom(step);
}

void CViewMenu::WrapToggled(bool on) {
    StoreSettingFlag(kSettingPreviewWordWrap, on);
    // The viewer manager takes a number as wrap mode, not a flag, so the check mark is turned into
    // 1 or 0.
    m_window.m_fileViewerMgr->SetWordWrap(on ? 1 : 0);
}

void CViewMenu::PreviewToggled(bool show) {
    // CWindowState::Restore reads this same key at start, so the pane comes back as it was left.
    StoreSettingFlag(CWindowState::kSettingPreviewShown, show);
    m_window.m_mainWndViewer->setVisible(show);
}

void CViewMenu::PreviewFloatToggled(bool floating) {
    // Stored before the question, so the choice is kept even when the restart is declined.
    StoreSettingFlag(kSettingFloatPreview, floating);
    if (!YesNoQuestion{QMessageBox::Information, ListText(1016), ListText(1381), 1125, 1126}
             .Ask()) {
        return;
    }
    // The new process is started first and this window quits only on success; the other way round,
    // a failed start would leave the user with no window.
    if (m_window.m_pTray->StartNewInstance()) {
        m_window.onQuit();
        return;
    }
    // This window goes on; the new value applies at its next start.
    QMessageBox box(QMessageBox::Warning, ListText(1049), ListText(kTextRestartFailed));
    box.exec();
}

void CViewMenu::LineNumbersToggled(bool on) {
    StoreSettingFlag(kSettingLineNumbers, on);
    // The message appears only when line numbers are switched on. exec() blocks until it is
    // closed, so the preview changes after that, while the setting is already stored.
    if (on) {
        QMessageBox box(QMessageBox::Information, ListText(1281), ListText(1289), QMessageBox::Ok);
        box.exec();
    }
    m_window.m_fileViewerMgr->SetShowLineNumbers(on);
}

void CViewMenu::SingleViewerToggled(bool on) {
    StoreSettingFlag(kSettingSingleViewer, on);
    m_window.m_fileViewerMgr->SetSingleViewer(on);
    // The event names the mode chosen: on sends "file_view_single", off sends "file_view_multi".
    SendFeature(on ? "file_view_single" : "file_view_multi");
}

void CViewMenu::TextSnippetToggled(bool on) {
    StoreSettingFlag(kSettingShowTextSnippet, on);
    m_window.m_fileViewerMgr->SetShowTextSnippet(on);
}

// Toggles that repeat the stored value (those of ColumnMenuAboutToShow) store nothing.
void CViewMenu::ResultColumnToggled(QAction* entry, bool show) {
    if (entry == nullptr) {
        return;
    }
    const QString key = CTreeWidget::ColumnSettingName(entry->data().toInt());
    QString stored = QStringLiteral("1");
    GetSettingValue(key, stored);
    const QString wanted = show ? QStringLiteral("1") : QStringLiteral("0");
    // Opening the submenu can get here: with "0" stored and the entry still checked,
    // setChecked(false) emits toggled, the wanted value is "0" as well, and the list is not
    // reloaded. A column without a stored value counts as "1", so hiding it writes "0".
    if (stored == wanted) {
        return;
    }
    if (!SetSettingValue(key, wanted)) {
        SX_LOG(QStringLiteral("Cannot store the visibility of column %1.").arg(key));
    }
    // The list reads the visibility from the settings, so the new value has to be stored before
    // this call. It also runs after a failed store.
    m_window.m_treeResult->LoadColumnVisibility();
}

void CViewMenu::ColumnMenuAboutToShow(QMenu* menu) {
    if (menu == nullptr) {
        return;
    }
    for (QAction* entry : menu->actions()) {
        QString stored = QStringLiteral("1");
        GetSettingValue(CTreeWidget::ColumnSettingName(entry->data().toInt()), stored);
        // setChecked emits toggled only when the mark changes, and ResultColumnToggled ignores
        // that echo. Text that is not a number reads as 0 and unchecks the entry.
        entry->setChecked(stored.toInt() > 0);
    }
}

// Shares the window's width between the result side and the preview's place. At a width of 1000,
// floating gives 990 and 10, and docking gives 550 and 450. QSplitter treats the sizes as
// proportions, so they need not add up to its exact width.
void CViewMenu::PreviewFloated(bool floating) {
    const int w = m_window.width();
    if (floating) {
        m_window.m_splitter->setSizes({int(w * 0.99), int(w * 0.01)});
    } else {
        m_window.m_splitter->setSizes({int(w * 0.55), int(w * 0.45)});
    }
    SendFeature(floating ? "float_file_view_enable" : "float_file_view_disable");
}
