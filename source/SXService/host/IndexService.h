// The index service object: the service framework's hooks bound to the index
// manager and usage reporting. start records the service's own files (see
// ServiceFootprint.h), runs the pipeline and reports "start"; stop stops it,
// reports "stop" and ends the helper programs this process started (by PID);
// numeric commands are logged. The per-user lock is taken before any socket
// is served, and the JSON-RPC service is started only by the process holding it.
// A restart stops everything cleanly and hands over to a fresh process.
//
// The program's "-e FILE" is handled here too: the constructor extracts the file's
// text and ends the process with 0.
// Main thread: every hook runs there.
#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "framework/QtService.h"

class CRpcServer;

class CIndexService : public QtService<QCoreApplication> {
public:
    // app: the application made by the entry point. Ends the process for "-e".
    CIndexService(QCoreApplication* app, int argc, char** argv);
    // Releases the settings store.
    ~CIndexService() override;

    // Whether the command line asks to extract one file ("-e" first).
    static bool IsExtractCommand(int argc, char** argv);

    // The JSON-RPC service to start once the lock is held.
    void SetRpcServer(CRpcServer* server);
    // Starts a fresh service process, then stops this one cleanly (pipeline,
    // helpers, lock, sockets) and leaves the event loop; when the new process cannot
    // be started this one keeps running as it was. Later requests are ignored.
    void Restart();

    // How long the stop hook lets usage reporting deliver the "stop" event.
    static constexpr int kStopEventWaitMs = 5000;

protected:
    void start() override;
    void stop() override;
    void processCommand(int code) override;
    void createApplication(int& argc, char** argv) override;
    int executeApplication() override;
    bool acquireInstance() override;

private:
    // Ends the extractors and the OCR helper this process started, by PID.
    static void EndStartedHelpers();
    // The data root, the lock files and the sockets this process serves.
    QStringList OwnFiles() const;

    QCoreApplication* m_pApp;
    CRpcServer* m_pRpcServer = nullptr;
    bool m_bRestarting = false;  // a successor has been started
    bool m_bRunning = false;     // start ran the pipeline and no stop followed yet
};
