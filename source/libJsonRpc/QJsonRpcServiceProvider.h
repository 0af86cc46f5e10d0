// Keeps the services of one server by name and routes every incoming request or
// notification to its service: the service is the method text before its last ".",
// the method the text after it. Answers go back through the socket the message came
// from. Servers (local socket, HTTP) and the service socket derive from it.
// Lives on the thread of its server, sockets and services; no locks.
#pragma once

#include <QByteArray>
#include <memory>

class QJsonRpcAbstractSocket;
class QJsonRpcMessage;
class QJsonRpcService;
class QJsonRpcServiceProviderPrivate;

class QJsonRpcServiceProvider {
public:
    QJsonRpcServiceProvider();
    virtual ~QJsonRpcServiceProvider();

    // Registers a service under its class info "serviceName" (else its class name in
    // lower case). False when the name is empty or taken; the first one keeps it.
    // A service without a parent object is deleted with the provider.
    virtual bool addService(QJsonRpcService* service);
    // Unregisters the service registered under this service's name (by name).
    virtual bool removeService(QJsonRpcService* service);

    // Routes one message that came in on socket and answers through it.
    void processMessage(QJsonRpcAbstractSocket* socket, const QJsonRpcMessage& message);

protected:
    // True while a message from socket is being dispatched (possibly nested in a
    // blocking call). A server that sees its client leave frees the socket at once
    // when this is false; otherwise the provider frees it when the dispatch ends.
    bool isDispatching(QJsonRpcAbstractSocket* socket) const;
    // The service registered under the name of service (null when none).
    QJsonRpcService* registeredService(QJsonRpcService* service) const;

private:
    QJsonRpcServiceProvider(const QJsonRpcServiceProvider&) = delete;
    QJsonRpcServiceProvider& operator=(const QJsonRpcServiceProvider&) = delete;

    std::unique_ptr<QJsonRpcServiceProviderPrivate> d;
};
