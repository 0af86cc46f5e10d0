// The index service's running state for the menus, asked off the main thread: a
// probe asks the service's command socket (QtServiceController::isRunning, a
// bounded local connect) on a worker and reports the answer on the main thread
// (stateKnown). Until then the menus show the last known state, which actions that
// start or stop the service also set. One probe at a time. Main thread.
#pragma once

#include <QObject>

class CServiceStateProbe : public QObject {
    Q_OBJECT
public:
    explicit CServiceStateProbe(QObject* parent) : QObject(parent) {}

    bool LastRunning() const { return m_bRunning; }
    // Starts a probe unless one is under way.
    void Refresh();
    // What an action just learnt; reported as a probe's answer.
    void SetKnown(bool running);

signals:
    void stateKnown(bool running);

private:
    bool m_bRunning = false;
    bool m_bProbing = false;
};
