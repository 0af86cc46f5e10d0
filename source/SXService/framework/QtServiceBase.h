// The base of a per-user service program: owns the program's command line (install,
// uninstall, status, control commands, foreground run, and the launcher that keeps
// exactly one detached service process per user) and, in the service process, the
// command socket that answers "alive", "terminate", "pause", "resume" and "num:N".
//
// At most one object per process; instance() returns it. A service class derives
// from QtService<QCoreApplication> and supplies the hooks. Everything here runs on
// the main thread: exec() before the event loop, the hooks from within it.
#pragma once

#include <QString>
#include <memory>

class QtServiceBasePrivate;

class QtServiceBase {
public:
    // Service flag bits; any other bit is kept and means nothing here.
    enum ServiceFlag {
        CanBeSuspended = 0x01,   // "pause" and "resume" reach the hooks
        CannotBeStopped = 0x02,  // "terminate" is refused
    };

    // name: the service's name; cut to 255 characters, backslashes become NUL
    // (each with a warning).
    QtServiceBase(int argc, char** argv, const QString& name);
    virtual ~QtServiceBase();
    QtServiceBase(const QtServiceBase&) = delete;
    QtServiceBase& operator=(const QtServiceBase&) = delete;

    static QtServiceBase* instance();

    void setServiceFlags(int flags);
    void setStartupType(int startupType);
    void setServiceDescription(const QString& description);
    void setServiceDisplayName(const QString& displayName);

    // Handles the command line; the result is the process's exit status.
    int exec();

    // Asks the service running in this process to stop as "terminate" does (stop
    // hook, then the loop ends), also in the foreground run, which has no command
    // socket. Any thread; returns at once: the stop runs on the main thread when
    // control is back in its loop, so a thread that the stop hook joins may ask.
    // Nothing happens while no service loop runs.
    static void requestStop();

protected:
    // Called once, as the first event of the running loop.
    virtual void start() = 0;
    // Called once after start: on "terminate" or requestStop (the loop quits right
    // after), or when the loop ended otherwise, so that the service's threads are
    // stopped before exec returns.
    virtual void stop() {}
    // "pause" and "resume", only with CanBeSuspended.
    virtual void pause() {}
    virtual void resume() {}
    // "num:" followed by the code.
    virtual void processCommand(int code) { Q_UNUSED(code); }
    // Makes the Qt application object (keep argc alive: Qt holds a reference).
    virtual void createApplication(int& argc, char** argv) = 0;
    // Runs the event loop; returns its result.
    virtual int executeApplication() = 0;
    // Taken once the application exists and before the command socket listens, in
    // the service process and in the foreground run. False ends the run with 0 at
    // once, serving nothing (the service has said why).
    virtual bool acquireInstance() { return true; }
    // The command socket this process serves; empty in the foreground run, or when
    // it could not listen.
    QString commandSocketPath() const;

private:
    friend class QtServiceBasePrivate;
    friend class QtServiceSysPrivate;
    friend class QtServiceStarter;

    std::unique_ptr<QtServiceBasePrivate> d_ptr;
};
