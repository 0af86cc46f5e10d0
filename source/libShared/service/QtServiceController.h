// Finds, starts, stops and commands the per-user service of a given name from any
// process of the user. Installed means the unit file exists (see ServiceUnitFile.h);
// running means its command socket accepts a connection from us.
//
// Command socket: "<data root>/rpc/<filtered name>.<account name or decimal uid>";
// one connection per command, the command text plus "\r\n" in Latin-1, answered by
// "true" or "false" without line end. Every wait is bounded (see sendRawCommand).
//
// Holds no connection or open file between calls; any thread may use it. The
// commands block their caller until the service answers or the wait runs out.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QtServiceControllerPrivate;

class QtServiceController {
public:
    explicit QtServiceController(const QString& name);
    virtual ~QtServiceController();
    QtServiceController(const QtServiceController&) = delete;
    QtServiceController& operator=(const QtServiceController&) = delete;

    QString serviceName() const;
    bool isInstalled() const;
    bool isRunning() const;
    // Starts the program the unit file records, detached (see StartDetached), in
    // our working folder and environment. False when not installed, already
    // running, the recorded path is no absolute executable regular file, or the
    // start fails.
    bool start();
    bool start(const QStringList& arguments);
    bool stop();
    bool pause();
    bool resume();
    bool sendCommand(int code);
    // Removes the autostart entry, then the unit file; true when no unit file is left.
    bool uninstall();
    // The program path recorded in the unit file; empty when there is none.
    QString serviceFilePath() const;

    // Sends one command line and waits for the answer, at most the command wait
    // (10 s; env SX_SERVICE_COMMAND_WAIT_MS). True only for the answer "true".
    static bool sendRawCommand(const QString& name, const QString& command);
    static QString socketPath(const QString& name);

private:
    std::unique_ptr<QtServiceControllerPrivate> d_ptr;
};
