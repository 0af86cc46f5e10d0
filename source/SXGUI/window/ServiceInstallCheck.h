// The start-up's check that the index service is installed: when its unit file is
// missing, the service program runs with "-i" (bounded) on a thread of its own,
// so the window never waits for it. finished(installed) arrives on the window's
// thread; loading goes on either way. The destructor waits (bounded) for a run
// still going. Made and destroyed on the main thread.
#pragma once

#include <QObject>
#include <memory>

class QThread;

class CServiceInstallCheck : public QObject {
    Q_OBJECT

public:
    explicit CServiceInstallCheck(QObject* parent = nullptr);
    ~CServiceInstallCheck() override;

    // Starts the check once.
    void Start();

signals:
    void finished(bool installed);

private:
    std::unique_ptr<QThread> m_thread;
};
