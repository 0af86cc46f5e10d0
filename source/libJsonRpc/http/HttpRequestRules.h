// What the JSON-RPC HTTP server accepts of a request head, decided before the body
// is read. The server listens on loopback only, so the checks also keep web pages
// out: a page's request carries its Origin, and a page reached through a foreign
// name (DNS rebinding) carries that name as Host.
//
// In order (the first failing check decides):
//   Host         exactly "127.0.0.1:<port>" or "localhost:<port>" (case-insensitive), else 400
//   Origin       when present, http(s) on localhost or a loopback address, else 403
//   OPTIONS      a CORS preflight, answered 200 and nothing else
//   method       GET or POST, else 405 "invalid method: <http-parser method code>"
//   headers      "content-type", "content-length" and "accept" present, else 400
//   media types  the content type's media type (before any ";", trimmed) and the whole
//                accept value each one of "*/*", "application/json-rpc",
//                "application/json", "application/jsonrequest" (exact, case-sensitive),
//                else 400 "invalid content or accept type: <accept value>"
// Stateless free functions; any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

struct HttpHeadVerdict {
    enum Action { Serve, Preflight, Reject };
    Action eAction = Serve;
    int nStatus = 0;     // the reply's status for Preflight and Reject
    QString qstrReason;  // the reply's reason text; empty means the status's usual text
    QString qstrDebug;   // what the debug channel is told about a refusal
};

// Decides on a request head; headers as CHttpRequestReader keeps them.
HttpHeadVerdict CheckRequestHead(int method, const QHash<QString, QString>& headers, quint16 port);

// True for "127.0.0.1:<port>" and "localhost:<port>" in any letter case.
bool IsLoopbackHost(const QString& host, quint16 port);

// True for an origin "http://" or "https://" followed by localhost or a loopback
// address and an optional port, with nothing after it.
bool IsLoopbackOrigin(const QString& origin);

// The media type of a content type: the text before any ";", trimmed.
QString MediaTypeOf(const QString& contentType);
