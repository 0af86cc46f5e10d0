// The interface of a JSON-RPC server (see QJsonRpcAbstractServer.h).
#include "QJsonRpcAbstractServer.h"

QJsonRpcAbstractServer::~QJsonRpcAbstractServer() = default;
