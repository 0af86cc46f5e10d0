// Base of every JSON-RPC service; the dispatch engine is in QJsonRpcServicePrivate.
#include "QJsonRpcService.h"

#include "QJsonRpcServicePrivate.h"

QJsonRpcService::QJsonRpcService(QObject* parent)
    : QObject(parent), d(std::make_unique<QJsonRpcServicePrivate>(this)) {}

QJsonRpcService::~QJsonRpcService() = default;

QJsonRpcServiceRequest QJsonRpcService::currentRequest() const {
    return d->currentRequest;
}

void QJsonRpcService::beginDelayedResponse() {
    d->delayedResponse = true;
}

QJsonRpcMessage QJsonRpcService::dispatch(const QJsonRpcMessage& request) {
    return d->dispatch(request);
}
