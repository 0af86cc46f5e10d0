// The service object's private record: its settings, the process's arguments, the
// controller for its name and, while it runs as service, its command server. Runs
// the service in this process (run), starts the detached service process (launch),
// and installs it. Main thread.
#pragma once

#include "service/QtServiceController.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QtServiceBase;
class QtServiceSysPrivate;

class QtServiceBasePrivate {
public:
    QtServiceBasePrivate(QtServiceBase* owner, const QString& name, const QStringList& arguments);
    ~QtServiceBasePrivate();
    QtServiceBasePrivate(const QtServiceBasePrivate&) = delete;
    QtServiceBasePrivate& operator=(const QtServiceBasePrivate&) = delete;

    // Runs the service here: with asService, behind the command socket and with the
    // file-creation mask 027. -1 when no application object exists.
    int run(bool asService, const QStringList& args);
    // Starts the detached service process unless a service already answers "alive".
    bool launch();
    // Writes the unit file and the autostart entry. account and password are
    // accepted for the command line's sake and never used.
    bool install(const QString& account, const QString& password);
    // The absolute path of the running program, from argument 0.
    QString filePath() const;
    // Runs the start hook; the stop hook may run from then on.
    void startService();
    // Runs the stop hook unless it ran already (or start never did), then tells
    // the loop to quit.
    void stopService();

    QtServiceBase* q_ptr;
    QString m_displayName;
    QString m_description;
    int m_startupType = 1;
    int m_serviceFlags = 0;
    QStringList m_args;
    QtServiceController m_controller;
    std::unique_ptr<QtServiceSysPrivate> m_sysd;

private:
    // The stop hook, at most once and only after the start hook.
    void stopOnce();

    bool m_started = false;
    bool m_stopped = false;
    // The argc and argv handed to the application; Qt keeps referring to them, so
    // they live as long as this record.
    void buildArgv(const QStringList& args);

    int m_argc = 0;
    std::vector<QByteArray> m_argvBytes;
    std::vector<char*> m_argv;
};
