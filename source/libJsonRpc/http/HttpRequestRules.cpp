// What the JSON-RPC HTTP server accepts of a request head (see HttpRequestRules.h).
#include "http/HttpRequestRules.h"

#include <QHostAddress>
#include <QUrl>

namespace {

// These must match the codes that CHttpRequestReader::GetMethod returns.
constexpr int kMethodGet = 1;      // http-parser's HTTP_GET
constexpr int kMethodPost = 3;     // HTTP_POST
constexpr int kMethodOptions = 6;  // HTTP_OPTIONS

const char* const kAcceptedTypes[] = {"*/*", "application/json-rpc", "application/json",
                                      "application/jsonrequest"};

bool IsAcceptedType(const QString& type) {
    // The whole text is compared, so parameters must be cut off beforehand. "application/json;
    // q=1" matches nothing.
    for (const char* accepted : kAcceptedTypes) {
        if (type == QLatin1String(accepted)) {
            return true;
        }
    }
    return false;
}

HttpHeadVerdict Reject(int status, const QString& reason, const QString& debug) {
    HttpHeadVerdict verdict;
    verdict.eAction = HttpHeadVerdict::Reject;
    verdict.nStatus = status;
    verdict.qstrReason = reason;
    verdict.qstrDebug = debug;
    return verdict;
}

HttpHeadVerdict CheckCallHeaders(const QHash<QString, QString>& headers) {
    // The first missing name decides, and only the debug text names it; the empty reason makes the
    // reply use the usual phrase for 400.
    for (const char* name : {"content-type", "content-length", "accept"}) {
        if (!headers.contains(QLatin1String(name))) {
            return Reject(400, QString(), QStringLiteral("error: missing header ") + name);
        }
    }
    const QString accept = headers.value(QStringLiteral("accept"));
    // Only the content type goes through MediaTypeOf: "application/json; charset=utf-8" passes
    // there, while the same text as the accept value is refused.
    if (!IsAcceptedType(MediaTypeOf(headers.value(QStringLiteral("content-type")))) ||
        !IsAcceptedType(accept)) {
        return Reject(400, QStringLiteral("invalid content or accept type: %1").arg(accept),
                      QStringLiteral("invalid content or accept type"));
    }
    return HttpHeadVerdict();
}

}  // namespace

bool IsLoopbackHost(const QString& host, quint16 port) {
    const QString lower = host.toLower();
    const QString portText = QString::number(port);
    // The port is part of the comparison, so with port 9920 a bare "localhost" or "localhost:80"
    // is refused.
    return lower == QStringLiteral("127.0.0.1:") + portText ||
           lower == QStringLiteral("localhost:") + portText;
}

bool IsLoopbackOrigin(const QString& origin) {
    // The origin "null", which browsers send for some pages, has no scheme and fails the test
    // below.
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return false;
    }
    if (!url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return false;
    }
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString MediaTypeOf(const QString& contentType) {
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed();
}

HttpHeadVerdict CheckRequestHead(int method, const QHash<QString, QString>& headers, quint16 port) {
    const QString host = headers.value(QStringLiteral("host"));
    // A missing Host reads as an empty string and is refused here, before any other header counts.
    if (!IsLoopbackHost(host, port)) {
        return Reject(400, QString(), QStringLiteral("invalid host: ") + host);
    }
    const auto origin = headers.constFind(QStringLiteral("origin"));
    // A missing Origin is accepted, as programs other than browsers usually send none.
    if (origin != headers.constEnd() && !IsLoopbackOrigin(*origin)) {
        return Reject(403, QString(), QStringLiteral("foreign origin: ") + *origin);
    }
    // Must come before the call headers are checked, since a preflight normally has no content
    // type and would get 400. It comes after the host and origin checks, so those hold for
    // preflights too.
    if (method == kMethodOptions) {
        HttpHeadVerdict verdict;
        verdict.eAction = HttpHeadVerdict::Preflight;
        verdict.nStatus = 200;
        verdict.qstrDebug = QStringLiteral("OPTIONS method %1").arg(method);
        return verdict;
    }
    if (method != kMethodGet && method != kMethodPost) {
        return Reject(405, QStringLiteral("invalid method: %1").arg(method),
                      QStringLiteral("invalid method: %1").arg(method));
    }
    // GET is held to the same three headers as POST.
    return CheckCallHeaders(headers);
}
