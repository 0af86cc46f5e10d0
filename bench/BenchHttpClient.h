// The programming interface's client for the "http" benchmark: one JSON-RPC
// request per connection to 127.0.0.1, as other programs send them, timed from
// the connect to the last byte of the answer (the server closes after it).
// Blocking socket calls on the calling thread, no event loop; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

struct BenchHttpReply {
    bool ok = false;  // an HTTP 200 answer with a JSON-RPC result came
    QVariantMap result;
    double ms = 0;
};

// Calls "SXRpcServer.Searcher.V1.<method>" with the request object input.
BenchHttpReply CallBenchHttp(quint16 port, const QString& method, const QVariantMap& input);
