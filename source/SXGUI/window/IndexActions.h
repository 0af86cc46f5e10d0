// The index-management submenu of the tool menu and the toolbar's sync button, and
// what their entries do: sync all indexes or one folder now, the sync schedule,
// starting and stopping the index service, the GPU use, and the file types and
// index rules (CExtMgrDlg).
// Rebuilding and moving the index are CIndexStoreActions.
//
// Settings written (the index service reads them): the schedule ("0" off, hours
// as decimal text with "0.5" for every half hour, or "hh:mm" daily), the GPU use
// ("1"/"0"), the rules-changed flag ("1").
//
// The service's state never blocks the window: the menus show the last known
// state (CServiceStateProbe) and are corrected when a probe answers; a stop runs
// on a worker behind the spinner and is bounded (UtilGui::IndexStopSrv).
// Main thread; owned by the window, its actions by the window's Qt tree.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class CServiceStateProbe;
class CSXGUI;
class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

class CIndexActions : public QObject {
    Q_OBJECT
public:
    explicit CIndexActions(CSXGUI& window);

    // The index-management submenu (a child of the window) and the sync button on
    // the toolbar.
    QMenu* BuildMenu();
    void AddSyncButton(QToolBar* toolBar);
    CServiceStateProbe* Probe() const { return m_pProbe; }
    // Runs task on a worker while the window waits behind its spinner (text
    // textId), its events still served; false (task not run) while another such
    // wait is under way.
    bool RunBehindSpinner(int textId, const std::function<void()>& task);
    // Stops the service that way, at most the stop wait; true when it no longer
    // runs. A stop that did not end is reported.
    bool StopServiceBehindSpinner();

    void SyncAll();
    void SyncFolder();
    void PopUpSyncMenu();
    void ScheduleChosen(QAction* entry);
    void IndexMenuAboutToShow();
    void ServiceMenuAboutToShow();
    void ServiceEntryChosen(QAction* entry);
    void GpuToggled(bool on);
    void IndexManager();
    bool SyncSchedule();

private:
    QMenu* BuildScheduleMenu(QMenu* parent);
    QMenu* BuildServiceMenu(QMenu* parent);
    QAction* AddEntry(QMenu* menu, int textId, int tipId, const QVariant& data,
                      QActionGroup* group);
    void CheckSchedule(const QString& value);
    void SetDailyEntry(const QString& time);
    QString ChooseDailyTime(const QString& current);
    void ShowServiceState(bool running);
    void AddSyncedFolder(const QString& folder);
    void StartService();

    CSXGUI& m_window;
    CServiceStateProbe* m_pProbe = nullptr;
    QMenu* m_menuSchedule = nullptr;
    QActionGroup* m_groupSchedule = nullptr;
    QActionGroup* m_groupService = nullptr;
    QAction* m_actDaily = nullptr;
    QMenu* m_menuSync = nullptr;
    bool m_bWaiting = false;
};
