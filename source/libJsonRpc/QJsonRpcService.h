// Base of every JSON-RPC service: the public slots of a derived class can be called
// by requests and notifications from other processes, as "<service name>.<slot>".
// The service name is the class info "serviceName", else the class name in lower
// case. Signals, protected and private slots and the base's own members are never
// callable. A slot that cannot answer at once calls beginDelayedResponse(), keeps
// currentRequest() and answers later with QJsonRpcServiceRequest::respond().
// Lives on one thread with its providers and their sockets; no locks.
#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <memory>

#include "QJsonRpcMessage.h"
#include "QJsonRpcServiceRequest.h"

class QJsonRpcServicePrivate;

class QJsonRpcService : public QObject {
    Q_OBJECT
public:
    explicit QJsonRpcService(QObject* parent = nullptr);
    ~QJsonRpcService() override;

Q_SIGNALS:
    // Sends a message to every socket that has sent this service a request since
    // the last message this signal delivered to it.
    void result(const QJsonRpcMessage& result);
    // Sends a message, or a notification of method with positional params, to every
    // client of each server this service is registered with.
    void notifyConnectedClients(const QJsonRpcMessage& message);
    void notifyConnectedClients(const QString& method, const QJsonArray& params = QJsonArray());

protected:
    // The request most recently handed to this service (kept after the call).
    QJsonRpcServiceRequest currentRequest() const;
    // The next successful call of this service sends no answer now.
    void beginDelayedResponse();

protected Q_SLOTS:
    // Runs the method named by a request or notification; returns the response, an
    // error, or an invalid message when nothing is to be sent now.
    QJsonRpcMessage dispatch(const QJsonRpcMessage& request);

private:
    friend class QJsonRpcServiceProvider;
    friend class QJsonRpcServiceProviderPrivate;
    std::unique_ptr<QJsonRpcServicePrivate> d;
};
