// The search program's client of the index service's local JSON-RPC service
// "SXRpcServer.Indexer": one wrapper per remote method; callers pass plain values
// and get a Boolean, a number or a map back. A caller makes a client for one task,
// connects, makes one or two calls and destroys it; nothing keeps a client.
//
// Outcomes: a wrapper succeeds only when a real answer came back. Sync calls and
// SyncSchedule return true only for a Response whose result is true; the value
// calls return 0 or an empty map unless a Response of the expected kind came;
// AddTo/EndTo (void methods) return true when a Response came. LastStatus() tells
// why a call failed: not connected, timeout or error. AddToParse/EndToParse are
// sent without waiting and never connect: true means the request was written.
//
// Waits: Connect up to kLocalConnectWaitMs, blocking the thread without serving
// events (a local connect is accepted or refused at once); each blocking wrapper up
// to IndexerCallWaitMs() in a nested event loop, during which the thread's other
// events run, so callers must allow re-entrance. It ends early when the service
// closes the connection. Used only on the thread that made it; no locks.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

#include "client/RpcCall.h"

class QJsonRpcSocket;
class QLocalSocket;

class CRpcClientSxService : public QObject {
    Q_OBJECT
public:
    explicit CRpcClientSxService(QObject* parent = nullptr);
    ~CRpcClientSxService() override;

    // Opens a new connection to the index service; true when it is usable. A failure
    // keeps any earlier connection.
    bool Connect();
    // How the last Connect or call ended.
    ERpcCallStatus LastStatus() const { return m_eLastStatus; }

    // Blocking calls; each connects first when there is no usable connection.
    bool SyncIndex();
    bool SyncIndexByFiles(const QStringList& files);
    bool SyncIndexByFolder(const QString& folder);
    bool SyncSchedule();
    int GetProgress();
    qint64 GetDataSizeRemain();
    QVariantMap GetProgressDetail();

public Q_SLOTS:
    // Progress accounting in the index service. AddTo/EndTo block and connect when
    // needed; AddToParse/EndToParse only send over an existing connection.
    bool AddTo(int nDoWhat, qint64 nItem);
    bool EndTo(int nDoWhat, qint64 nItem);
    bool AddToParse(int nParseType, int nItem, qint64 nSize);
    bool EndToParse(int nParseType, int nItem, qint64 nSize);

private:
    bool IsConnected() const;
    bool EnsureConnected(bool reconnect);
    RpcCallResult CallBlocking(const char* method, const QVariantList& args = QVariantList());
    bool CallSync(const char* method, const QVariantList& args = QVariantList());
    bool CallVoid(const char* method, const QVariantMap& arg);
    bool SendWithoutWaiting(const char* method, const QVariantMap& arg);

    // Destroyed in reverse order: the RPC socket before its device.
    std::unique_ptr<QLocalSocket> m_pLocalSocket;
    std::unique_ptr<QJsonRpcSocket> m_pRpcSocket;
    ERpcCallStatus m_eLastStatus = ERpcCallStatus::NotConnected;
};
