// Client of the OCR helper's JSON-RPC service "SXRpcServer.OCR": document text
// access makes one per document without a parent, calls Connect and, when that
// succeeded, GetTextFromFile once, then destroys it. When nothing listens on the
// service's socket the client starts the helper (detached, from the folder of the
// running executable, or ExtractionConfig.h's override) and waits for it to listen.
//
// Across programs: the start is done under a cross-process lock, and the socket is
// tried again once the lock is held, so two programs never start two helpers nor
// end each other's. A client ends only the helper it started itself, and only when
// that helper did not come up in time; a running helper is never ended.
//
// Waits (ExtractionConfig.h): the connection, the start, and the answer deadline
// (a minute more than the helper may spend on one PDF, 5.5 min otherwise). While the answer is
// awaited a check every 5 s asks whether the helper process still runs, and a closed connection
// ends the wait at once, so a helper that died gives an empty answer early.
//
// Thread: the one that made the client, any thread (one Qt did not start gets an
// event dispatcher); the wait runs a nested event loop there, and the liveness
// check's timer events come only during it. One request at a time per
// process (call lock); connecting is serialised per process too (connect lock).
#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

class QJsonRpcSocket;
class QLocalSocket;

class CRpcClientSxOcr : public QObject {
    Q_OBJECT
public:
    explicit CRpcClientSxOcr(QObject* parent = nullptr);
    ~CRpcClientSxOcr() override;

    // Connects to the server of that name in the data root's "rpc" folder; with
    // startServer, starts the helper when nobody listens. True when connected.
    bool Connect(const QString& serverName, bool startServer);
    // The recognised text of the file by page key ("1", "2"...); empty on every
    // failure (not connected, error answer, an answer that is not an object, the
    // helper gone, the deadline passed).
    QVariantMap GetTextFromFile(const QString& path);

Q_SIGNALS:
    // The helper process is gone; ends a running wait.
    void msgRpcExited();

protected:
    void timerEvent(QTimerEvent* event) override;

private Q_SLOTS:
    // Debug trace of the answer that came.
    void processResponse();

private:
    // Connects socket to path, starting the helper when allowed; connect lock held.
    void ConnectOrStart(QLocalSocket& socket, const QString& path, bool startServer);
    // Starts the helper and waits for it to listen; ends it when it does not.
    void StartHelper(QLocalSocket& socket, const QString& path);
    bool IsHelperRunning() const;

    QString m_qstrServerName;
    QBasicTimer m_checkTimer;
    // Destroyed in reverse order: the RPC endpoint before its device.
    std::unique_ptr<QLocalSocket> m_pLocalSocket;
    std::unique_ptr<QJsonRpcSocket> m_pSocket;
    qint64 m_nHelperPid = 0;  // the process serving the connection; 0 unknown
};
