// The index-management submenu and the sync button (see IndexActions.h).
#include "window/IndexActions.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>

#include "analytics/GAnalytics.h"
#include "desktop/FolderChooser.h"
#include "desktop/IndexControl.h"
#include "filetypemgr/ExtMgrDlg.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "front/UiText.h"
#include "log/Logger.h"
#include "preview/WaitingSpinnerWidget.h"
#include "rules/IndexRuleMgr.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexStat.h"
#include "thread/WorkerThread.h"
#include "window/ComboEntryRoles.h"
#include "window/SXGUI.h"
#include "window/ServiceStateProbe.h"
#include "window/SettingFlag.h"
#include "window/TimeDlg.h"
#include "window/YesNoQuestion.h"

namespace {

// Two digits each, so a stored time looks like "09:05". Its colon is what marks a schedule value
// as a daily time in CheckSchedule and ScheduleChosen.
constexpr char kTimeFormat[] = "hh:mm";
// The daily entry's time until the user picks one, and what an invalid pick gives.
constexpr char kDefaultDailyTime[] = "12:10";

void SendFeature(const char* action) {
    GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QString::fromLatin1(action));
}

QString StoredSchedule() {
    // Starts as "0", the switched-off schedule, which stands if the lookup writes nothing into it.
    QString value = QStringLiteral("0");
    GetSettingValue(QString::fromLatin1(kSettingIndexSchedule), value);
    return value;
}

// The file-type manager, run modally; true when its OK stored a change.
bool RunFileTypeManager(QWidget* parent) {
    int changed = 0;
    CExtMgrDlg dialog(parent, &changed);
    dialog.exec();
    return changed == 1;
}

}  // namespace

// Answers of the probe arrive in ShowServiceState, which uses the schedule menu and the service
// group. Both exist only after BuildMenu, so nothing may ask the probe to refresh before that.
CIndexActions::CIndexActions(CSXGUI& window)
    : QObject(&window), m_window(window), m_pProbe(new CServiceStateProbe(this)) {
    connect(m_pProbe, &CServiceStateProbe::stateKnown, this, &CIndexActions::ShowServiceState);
}

QMenu* CIndexActions::BuildMenu() {
    auto* menu = new QMenu(ListText(1039), &m_window);
    menu->setObjectName(QStringLiteral("menuIndex"));
    menu->setIcon(QIcon(QStringLiteral(":/ICO/Resources/index_mgr.png")));
    menu->menuAction()->setStatusTip(ListText(1040));
    connect(menu, &QMenu::aboutToShow, &m_window, &CSXGUI::onMenuIndexMgrShow);
    connect(AddEntry(menu, 1139, 1161, QVariant(), nullptr), &QAction::triggered, &m_window,
            &CSXGUI::onActIndexMgr);
    connect(AddEntry(menu, 1180, 1181, QVariant(), nullptr), &QAction::triggered, &m_window,
            &CSXGUI::onActIndexPath);
    QAction* gpu = menu->addAction(QStringLiteral("GPU Booster"));
    gpu->setObjectName(QStringLiteral("actGpu"));
    gpu->setCheckable(true);
    // Set before the signal is connected: otherwise restoring a stored "on" would count as a
    // toggle, and GpuToggled would restart the service each time the menu is built.
    gpu->setChecked(IsSettingOn(kSettingGpuBooster, "0"));
    connect(gpu, &QAction::toggled, this, &CIndexActions::GpuToggled);
    menu->addSeparator();
    QAction* all = AddEntry(menu, 1146, 1155, QVariant(), nullptr);
    all->setIcon(QIcon(QStringLiteral(":/ICO/Resources/sync.png")));
    all->setShortcut(QKeySequence(QStringLiteral("Alt+U")));
    connect(all, &QAction::triggered, &m_window, &CSXGUI::onActManulUpdateAll);
    // The schedule menu has to be built before the service menu, because BuildServiceMenu calls
    // ShowServiceState, which already switches m_menuSchedule.
    menu->addMenu(BuildScheduleMenu(menu));
    connect(AddEntry(menu, 1220, 0, QVariant(), nullptr), &QAction::triggered, &m_window,
            &CSXGUI::onRebuildIndex);
    menu->addSeparator();
    menu->addMenu(BuildServiceMenu(menu));
    // Comes last, when everything that ShowServiceState touches has been made. Until the answer
    // arrives the menus show the last known state.
    m_pProbe->Refresh();
    return menu;
}

// A tipId of 0 means no status tip. Without a group the entry is a plain command and data is
// ignored; with one it becomes checkable and carries data as the value it stands for.
QAction* CIndexActions::AddEntry(QMenu* menu, int textId, int tipId, const QVariant& data,
                                 QActionGroup* group) {
    QAction* action = menu->addAction(ListText(textId));
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    if (tipId != 0) {
        action->setStatusTip(ListText(tipId));
    }
    if (group != nullptr) {
        action->setCheckable(true);
        action->setData(data);
        group->addAction(action);
    }
    return action;
}

QMenu* CIndexActions::BuildScheduleMenu(QMenu* parent) {
    m_menuSchedule = new QMenu(ListText(1140), parent);
    m_menuSchedule->setObjectName(QStringLiteral("m_menuSchedule"));
    m_menuSchedule->menuAction()->setStatusTip(ListText(1162));
    m_groupSchedule = new QActionGroup(m_menuSchedule);
    // The data, read as text, is exactly what gets stored: 0.5 becomes "0.5" and 4 becomes "4".
    // CheckSchedule compares against the same text, so a new interval needs a row here and a case
    // there.
    const struct {
        int textId;
        int tipId;
        QVariant data;
    } entries[] = {
        {1141, 1156, 0}, {1142, 1157, 0.5}, {1143, 1158, 1}, {1144, 1159, 2}, {1145, 1160, 4}};
    for (const auto& entry : entries) {
        AddEntry(m_menuSchedule, entry.textId, entry.tipId, entry.data, m_groupSchedule);
    }
    m_actDaily =
        AddEntry(m_menuSchedule, 1386, 0, QString::fromLatin1(kDefaultDailyTime), m_groupSchedule);
    // AddEntry has set the label with its marker still open; this fills in the time.
    m_actDaily->setText(ListText(1386).arg(QLatin1String(kDefaultDailyTime)));
    // Checking an entry from code does not emit triggered, so showing the stored choice does not
    // act like a click by the user.
    CheckSchedule(StoredSchedule());
    m_menuSchedule->setEnabled(m_pProbe->LastRunning());
    connect(m_groupSchedule, &QActionGroup::triggered, &m_window, &CSXGUI::onActScheduleIndex);
    return m_menuSchedule;
}

QMenu* CIndexActions::BuildServiceMenu(QMenu* parent) {
    auto* menu = new QMenu(ListText(1147), parent);
    menu->setObjectName(QStringLiteral("menuService"));
    menu->menuAction()->setStatusTip(ListText(1163));
    m_groupService = new QActionGroup(menu);
    // Data 0 is the entry that starts the service and 1 the one that stops it. ShowServiceState
    // and ServiceEntryChosen rely on these two numbers.
    AddEntry(menu, 1148, 1153, 0, m_groupService);
    AddEntry(menu, 1149, 1154, 1, m_groupService);
    ShowServiceState(m_pProbe->LastRunning());
    connect(menu, &QMenu::aboutToShow, &m_window, &CSXGUI::onMenuIdxServShow);
    connect(m_groupService, &QActionGroup::triggered, &m_window, &CSXGUI::onActSrvCtl);
    return menu;
}

void CIndexActions::AddSyncButton(QToolBar* toolBar) {
    auto* button =
        new QAction(QIcon(QStringLiteral(":/ICO/Resources/sync.png")), ListText(1155), &m_window);
    button->setObjectName(QStringLiteral("actSyncButton"));
    m_menuSync = new QMenu(&m_window);
    m_menuSync->setObjectName(QStringLiteral("menuSync"));
    m_menuSync->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    QAction* all = m_menuSync->addAction(QIcon(QStringLiteral(":/ICO/Resources/all_sync.png")),
                                         ListText(1276));
    QAction* folder = m_menuSync->addAction(QIcon(QStringLiteral(":/ICO/Resources/browse_32.png")),
                                            ListText(1277));
    all->setObjectName(QStringLiteral("actSyncAll"));
    folder->setObjectName(QStringLiteral("actSyncFolder"));
    for (QAction* entry : {all, folder}) {
        entry->setStatusTip(ListText(1155));
    }
    connect(all, &QAction::triggered, &m_window, &CSXGUI::onActManulUpdateAll);
    connect(folder, &QAction::triggered, &m_window, &CSXGUI::onActManulUpdateFolder);
    // The menu gives the toolbar button an arrow part of its own. A click on the button itself
    // does not open it, which is why triggered is connected separately below.
    button->setMenu(m_menuSync);
    connect(button, &QAction::triggered, &m_window, &CSXGUI::onActManulUpdateMenu);
    toolBar->addAction(button);
}

void CIndexActions::PopUpSyncMenu() {
    m_menuSync->popup(QCursor::pos());
}

// "hh:mm" checks the daily entry (showing that time), "0.5" the half-hour entry,
// a whole 1, 2 or 4 its entry, anything else the entry that switches it off.
void CIndexActions::CheckSchedule(const QString& value) {
    if (value.contains(QLatin1Char(':'))) {
        SetDailyEntry(value);
        m_actDaily->setChecked(true);
        return;
    }
    // "0.5" is no whole number and gives 0 here, so it has to be compared as text. A value without
    // an entry, such as "3" or "abc", ends up as "0".
    const int hours = value.toInt();
    const QString wanted = value == QLatin1String("0.5")              ? value
                           : (hours == 1 || hours == 2 || hours == 4) ? QString::number(hours)
                                                                      : QStringLiteral("0");
    for (QAction* entry : m_groupSchedule->actions()) {
        // The daily entry is passed over because its data is a time, not an interval. The group is
        // exclusive, so checking one entry clears the one checked before.
        if (entry != m_actDaily && entry->data().toString() == wanted) {
            entry->setChecked(true);
        }
    }
}

// The time is held in the entry's data, label and tip, so all three change together. The data is
// what the next click offers as the starting time.
void CIndexActions::SetDailyEntry(const QString& time) {
    m_actDaily->setData(time);
    m_actDaily->setText(ListText(1386).arg(time));
    m_actDaily->setStatusTip(ListText(1387).arg(time));
}

QString CIndexActions::ChooseDailyTime(const QString& current) {
    QString time = current;
    CTimeDlg dialog(time, &m_window);
    dialog.adjustSize();
    dialog.exec();
    // How the dialog ended is not looked at; only the text left in time counts. Parsing it and
    // formatting it again keeps malformed values out of the settings: "25:00" is not a valid time
    // and gives "12:10".
    const QTime parsed = QTime::fromString(time, QString::fromLatin1(kTimeFormat));
    return parsed.isValid() ? parsed.toString(QString::fromLatin1(kTimeFormat))
                            : QString::fromLatin1(kDefaultDailyTime);
}

// Qt has already moved the check mark to the clicked entry when this runs, so a way out that
// leaves the schedule alone must make sure the mark fits the stored value.
void CIndexActions::ScheduleChosen(QAction* entry) {
    QString value = entry->data().toString();
    if (value.contains(QLatin1Char(':'))) {
        // Asked before the comparison with the stored value, so clicking the daily entry opens the
        // dialog even when it is already the active one.
        value = ChooseDailyTime(value);
        SetDailyEntry(value);
    }
    const QString stored = StoredSchedule();
    if (value == stored) {
        return;
    }
    // Only switching the schedule off needs a confirmation. On refusal the mark goes back: with
    // "2" stored, the two-hour entry is checked again and nothing is written.
    if (value == QLatin1String("0") &&
        !YesNoQuestion{QMessageBox::Warning, ListText(1100), ListText(1152)}.Ask()) {
        CheckSchedule(stored);
        return;
    }
    // Stored first, because the request that follows takes no value of its own.
    SetSettingValue(QString::fromLatin1(kSettingIndexSchedule), value);
    m_window.rpcSyncSchedule();
    SendFeature("schedule_index_sync");
}

bool CIndexActions::SyncSchedule() {
    return UtilGui::IndexSyncSchedule(true);
}

// The menu opens with the last known state; a newer answer from the probe corrects it through
// ShowServiceState.
void CIndexActions::IndexMenuAboutToShow() {
    m_menuSchedule->setEnabled(m_pProbe->LastRunning());
    m_pProbe->Refresh();
}

void CIndexActions::ServiceMenuAboutToShow() {
    ShowServiceState(m_pProbe->LastRunning());
    m_pProbe->Refresh();
}

void CIndexActions::ShowServiceState(bool running) {
    for (QAction* entry : m_groupService->actions()) {
        // Exactly one of the two entries matches: a running service checks the one with data 0, a
        // stopped one that with data 1. The schedule can be changed only while the service runs.
        entry->setChecked(entry->data().toInt() == (running ? 0 : 1));
    }
    m_menuSchedule->setEnabled(running);
}

// Only two cases act: start while stopped, and stop while running. Choosing the state that already
// holds, such as start while the service runs, falls through to the end, which just puts the check
// mark right again.
void CIndexActions::ServiceEntryChosen(QAction* entry) {
    const bool running = m_pProbe->LastRunning();
    const int data = entry->data().toInt();
    if (data == 0 && !running) {
        StartService();
        SendFeature("start_index_service");
        return;
    }
    if (data == 1 && running) {
        if (!YesNoQuestion{QMessageBox::Warning, ListText(1100), ListText(1150)}.Ask()) {
            // The click has already moved the mark to the stop entry; a refusal moves it back.
            ShowServiceState(true);
            return;
        }
        StopServiceBehindSpinner();
        m_window.statusBar()->showMessage(QStringLiteral(" "));
        SendFeature("stop_index_service");
        return;
    }
    ShowServiceState(running);
}

void CIndexActions::StartService() {
    const bool started = QtServiceController(IndexServiceName()).start();
    SX_LOG(QString::fromLatin1(started ? "Start index service." : "Cannot start index service."));
    // A successful start is entered as known without asking again. After a failure the real state
    // is open, so the probe has to find out.
    if (started) {
        m_pProbe->SetKnown(true);
    } else {
        m_pProbe->Refresh();
    }
}

// Returns false without running the task when another one is still being waited for. True means
// that the task ran to its end, not that it succeeded; a task reports its result through what it
// captures.
bool CIndexActions::RunBehindSpinner(int textId, const std::function<void()>& task) {
    if (m_bWaiting) {
        return false;
    }
    // The wait below runs a local event loop, so clicks still arrive and could lead back into this
    // method. The flag turns such a second call away, and it is cleared only after the spinner has
    // been destroyed at the end of the inner block.
    m_bWaiting = true;
    {
        CWaitingSpinnerWidget spinner(&m_window, true, true);
        spinner.SetText(ListText(textId));
        spinner.ApplyDefaultStyle(CTheme::Instance()->GetTheme() == 2);
        spinner.start();
        // Deletes itself; returns once the task has ended.
        new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop, task);
    }
    m_bWaiting = false;
    return true;
}

bool CIndexActions::StopServiceBehindSpinner() {
    bool stopped = false;
    // Capturing stopped by reference works because RunBehindSpinner does not return before the
    // task has ended. If another wait is going on, this returns false at once, with no message and
    // the known state untouched.
    if (!RunBehindSpinner(1354, [&stopped] { stopped = UtilGui::IndexStopSrv(); })) {
        return false;
    }
    // A stop that failed means the service still counts as running, hence the negation.
    m_pProbe->SetKnown(!stopped);
    if (!stopped) {
        // No language file has a text for this yet.
        m_window.ShowMessageBox(kLiteralText,
                                {QStringLiteral("The index service did not stop in time; nothing "
                                                "was changed.")});
    }
    return stopped;
}

void CIndexActions::SyncAll() {
    SX_LOG(QStringLiteral("Manual sync all index."));
    CIndexStat stat;
    // Asks the service controller directly instead of using the probe's last known state, since
    // the decision below needs the present one.
    const bool running = QtServiceController(IndexServiceName()).isRunning();
    if (CanStartManualUpdate(running, *stat.Block())) {
        m_window.statusBar()->showMessage(ListText(1053));
        if (UtilGui::IndexSyncAll(true)) {
            m_window.onShowMsgBox(1151);
        }
        // A single space takes the place of the notice shown during the request.
        m_window.statusBar()->showMessage(QStringLiteral(" "));
    }
    SendFeature("manul_index_all");
}

void CIndexActions::SyncFolder() {
    const QString boxed = m_window.m_comboDir->currentText();
    // The text of the folder box is a free entry, so it is the starting point only if it names an
    // existing folder; otherwise the chooser opens at "/".
    const QString start =
        !boxed.isEmpty() && QFileInfo(boxed).isDir() ? boxed : QStringLiteral("/");
    QString folder = QDir::toNativeSeparators(UtilGui::GetExistingDirectory(
        &m_window, ListText(1099), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
    if (folder.isEmpty()) {
        return;
    }
    // Rule, index request and history all get the folder with a closing separator: "/home/a"
    // becomes "/home/a/", while "/" already ends with one and stays as it is.
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    SX_LOG(QStringLiteral("Manual sync folder index in %1.").arg(folder));
    m_window.statusBar()->showMessage(ListText(1053));
    // The rule is added before the request, so the folder is already included when its indexing is
    // asked for.
    CSingleton<CIndexRuleMgr>::Instance()->IncludeFolder(folder);
    // A folder whose request fails is not entered in the folder box.
    if (UtilGui::IndexSyncPath(folder, true)) {
        AddSyncedFolder(folder);
        m_window.onShowMsgBox(1151);
    }
    m_window.statusBar()->showMessage(QStringLiteral(" "));
    SendFeature("manul_index_dir");
}

// The synced folder becomes the folder filter and, once, a history entry.
void CIndexActions::AddSyncedFolder(const QString& folder) {
    QComboBox* box = m_window.m_comboDir;
    box->setCurrentText(folder);
    if (m_window.m_widgetFilter->isHidden()) {
        m_window.onSearchFilter();
    }
    // Case matters, as "/Data/" and "/data/" are two folders on Linux. A folder already listed is
    // not inserted a second time.
    if (box->findText(folder, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        // The fixed entries fill the first rows, so this is the row right after them, and the
        // newest folder stands at the top of the history.
        const int row = m_window.m_nFixedDirItems;
        box->insertItem(row, QIcon(), folder);
        box->setItemData(row, 1, kComboHistoryRole);
        box->setEditText(folder);
    }
    // True only when there is a single row after the fixed ones: with 3 fixed entries, at a count
    // of 4. The extra item is therefore added along with the first history entry and not again
    // once more rows follow.
    if (box->count() == m_window.m_nFixedDirItems + 1) {
        AddCustomComboItem(box);
    }
}

void CIndexActions::GpuToggled(bool on) {
    // Written before the restart, so the new value is in place when the service comes up again.
    // The probe is asked afterwards because the restart may have changed the service's state.
    StoreSettingFlag(kSettingGpuBooster, on);
    UtilGui::IndexRestartSrv();
    m_pProbe->Refresh();
}

void CIndexActions::IndexManager() {
    if (!RunFileTypeManager(&m_window)) {
        return;
    }
    SX_LOG(QStringLiteral("Update index rules to service."));
    m_window.statusBar()->showMessage(ListText(1053));
    // Set before the request goes out, so the flag is already stored when the service is asked to
    // sync.
    StoreSettingFlag(kSettingForceRescan, true);
    UtilGui::IndexSyncAll(true);
    m_window.statusBar()->showMessage(QStringLiteral(" "));
    SX_LOG(QStringLiteral("Send update index rules to service finish."));
    QMessageBox box(QMessageBox::Warning, ListText(1016), ListText(1054));
    box.addButton(ListText(1069), QMessageBox::AcceptRole);
    box.exec();
    SendFeature("index_manager");
}
