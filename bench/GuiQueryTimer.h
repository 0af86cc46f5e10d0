// Times searches of the real main window for the "gui" benchmark, the way a user
// starts them: the pattern in the search box, the search type in the toolbar box,
// Return pressed in the search box. One run is timed from the key press to the
// first row the result list inserts, and the window's event loop is watched with a
// 16 ms heartbeat from the key press until the search has ended (the window's
// status 0) and the result list has made its rows (its row timer has stopped):
// its longest gap is the run's stall. Before each run the result list is
// emptied, so the window's repeat test lets the same search run again.
// Main thread (the waits run its event loop).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class CSXGUI;
class CTreeWidget;
class QComboBox;

struct GuiRun {
    bool ended = false;  // the search ended and its rows were made within the bound
    int hits = 0;
    double firstRowMs = -1;  // -1: no row came
    double longestGapMs = 0;
};

class CGuiQueryTimer : public QObject {
    Q_OBJECT
public:
    explicit CGuiQueryTimer(CSXGUI& window);

    // One run of pattern with search type; waits at most timeoutMs for its end.
    GuiRun Run(int type, const QString& pattern, int timeoutMs);

private slots:
    void onRowsInserted();
    void onSetStatus(const quint32& status);
    void onBeat();

private:
    void Prepare(int type, const QString& pattern);
    bool Done() const;

    CSXGUI& m_window;
    CTreeWidget* m_pList = nullptr;
    QComboBox* m_pPattern = nullptr;
    QComboBox* m_pType = nullptr;
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    qint64 m_lastBeatNs = 0;
    GuiRun m_run;
    bool m_bRunning = false;
};
