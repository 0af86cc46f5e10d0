// The index status bar: a small widget at the right end of the main window's status
// bar showing the index service's state: the progress with an animation while it
// indexes, the finished icon when the index is complete, the stop icon when the
// service has gone away. A timer polls every 1600 ms (SX_INDEX_STAT_POLL_MS, read
// once, overrides it); the poll itself runs on the bar's probe thread
// (CIndexStatProbe), so a slow or silent service never stalls the window; while a
// poll is out, the timer's ticks are skipped. From what a poll saw the bar asks
// the program, through CMsgLoopGlobal, to re-read the file types
// (msgReloadExts: the service still has more than 1 MiB to index) and to see the
// changed index (msgIndexChanged: once when indexing finishes, once per new renew
// generation while finished). Pointing at the busy or text label shows the
// service's progress detail, fetched on the probe thread and shown when it comes.
//
// States: initial (finished icon, service counts as seen running), indexing (busy
// animation, "%3d%" text), finished (finished icon), stopped (stop icon).
// User-interface thread, except the probe.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "core/Singleton.h"
#include "window/IndexStatProbe.h"

class QLabel;
class QThread;
class QTimer;

class CIndexStatBar : public QWidget, public CSingleton<CIndexStatBar> {
    Q_OBJECT
public:
    // serviceRunning replaces the process check (run on the probe thread); empty:
    // pgrep for the index service program.
    explicit CIndexStatBar(QWidget* parent = nullptr, std::function<bool()> serviceRunning = {});
    ~CIndexStatBar() override;

    // True while the bar shows indexing in progress.
    bool IsBusy() const;

    // The tool tip's lines for a progress and the service's progress detail (a map
    // from stage number to its values), without the <pre> wrapping.
    static QString DetailText(int progress, const QVariantMap& detail);

public Q_SLOTS:
    // Starts one poll unless one is still out.
    void onSyncIndexStat();

Q_SIGNALS:
    // A poll's result has been applied (after any relay signal it caused).
    void msgStatApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onPolled(const IndexStatReading& reading);
    void onDetail(bool ok, int progress, const QVariantMap& detail);

private:
    void BuildLabels();
    void StartProbe(std::function<bool()> serviceRunning);
    void ShowStopped();
    void ShowFinished();
    void ShowProgress(int progress);
    void ApplyReading(const IndexStatReading& reading);
    bool ApplyBlockOrAnswer(const IndexStatReading& reading);

    QLabel* m_pBusyLabel = nullptr;
    QLabel* m_pFinishLabel = nullptr;
    QLabel* m_pStopLabel = nullptr;
    QLabel* m_pTextLabel = nullptr;
    QTimer* m_pPollTimer = nullptr;
    QThread* m_pProbeThread = nullptr;
    CIndexStatProbe* m_pProbe = nullptr;
    bool m_bPolling = false;
    bool m_bFetchingDetail = false;
    // The label whose tool tip is being fetched; null when it is no longer pointed at.
    QLabel* m_pTipLabel = nullptr;
    bool m_bServiceSeen = true;
    bool m_bFinished = true;
    qint32 m_nLastRenewCount = 0;
};
