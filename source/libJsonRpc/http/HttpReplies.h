// The HTTP replies of the JSON-RPC HTTP server, as bytes ready to write. Every line
// ends with CR LF; texts taken from the request are written with control
// characters replaced by spaces, so a request can never add a line to a reply.
//
//   error      "HTTP/1.1 <status> <reason>", empty line; no headers, no body
//   preflight  "HTTP/1.1 <status> <reason>",
//              ["Access-Control-Allow-Origin: <origin>"]   origin in the allowed list
//              ["Access-Control-Allow-Methods: <access-control-request-method>"]
//              ["Access-Control-Allow-Headers: <access-control-request-headers>"]
//              "Content-Type: text/plain", "Connection: keep-alive", empty line
//   answer     "HTTP/1.1 <status> <reason>",
//              ["Access-Control-Allow-Origin: <origin>"]   origin in the allowed list
//              "Content-Type: application/json-rpc", "Content-Length: <bytes>",
//              empty line, the JSON text
// An answer's status follows the JSON-RPC message: an error -32601 is 404, -32600
// 400, any other error 500; a request, response or notification 200; anything
// else 400. Stateless free functions; any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QJsonRpcMessage;

// The usual reason text of a status this server sends; empty for any other status.
QByteArray HttpReasonPhrase(int status);

// An error reply; an empty message gives the status's usual reason text.
QByteArray BuildErrorReply(int status, const QString& message);

// A CORS preflight reply to a request with these headers.
QByteArray BuildPreflightReply(int status, const QHash<QString, QString>& headers,
                               const QStringList& allowedOrigins);

// The status of the reply that carries a JSON-RPC answer.
int AnswerStatus(const QJsonRpcMessage& answer);

// The reply that carries a JSON-RPC answer's JSON text with the answer's status.
QByteArray BuildAnswerReply(int status, const QByteArray& json,
                            const QHash<QString, QString>& headers,
                            const QStringList& allowedOrigins);
