// The index service's JSON-RPC service "SXRpcServer.Indexer": syncs requested by
// other programs of the user (all, by folder, by files), the schedule reload, the
// indexing progress, progress fed from outside, and a restart of the service.
// Every public slot is a remote method; its parameter names are the names a
// request may pass them by.
//
// Parameter maps (JSON objects, a missing key reads as 0):
//   doN    {"k": stage (int), "v": items (64-bit)}
//   ParseN {"k": parse kind (int), "n": files (int), "v": bytes (64-bit)}
//
// Socket: IndexerSocketPath() in the data root's "rpc" folder, user-only, peers of
// other uids refused. Only the process that holds the service's single-instance
// lock calls Start, so a control invocation never takes a running service's socket.
// Main thread: requests are served one at a time in arrival order.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "QJsonRpcService.h"

class QJsonRpcLocalServer;

class CRpcServer : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.Indexer")
public:
    explicit CRpcServer(QObject* parent = nullptr);
    ~CRpcServer() override;

    // Starts serving; false (logged) when the socket cannot be taken.
    bool Start();
    // Stops serving and removes the socket file; nothing when not serving.
    void Close();
    bool IsServing() const;

    // What a restart does once its delay has passed (the service object's restart).
    // Without a handler a restart request is answered and logged only.
    void SetRestartHandler(std::function<void()> handler);

    // Delay between the answer to Restart and the restart itself.
    static constexpr int kRestartDelayMs = 1000;

public Q_SLOTS:
    bool IsInited();
    bool Restart();
    bool SyncIndex();
    bool SyncIndexByFolder(const QString& qstrFolder);
    bool SyncIndexByFiles(const QStringList& qslFiles);
    bool SyncSchedule();
    bool IsIndexDrive(const QString& qstrDrive);
    int GetProgress();
    qlonglong GetDataSizeRemain();
    QVariantMap GetProgressDetail();
    void AddTo(const QVariantMap& doN);
    void EndTo(const QVariantMap& doN);
    void AddToParse(const QVariantMap& ParseN);
    void EndToParse(const QVariantMap& ParseN);

private Q_SLOTS:
    void onRestart();

private:
    QJsonRpcLocalServer* m_pServer = nullptr;  // child of this object
    std::function<void()> m_restartHandler;
};
