// The HTTP programming interface's hit count (see SdkCount.h).
#include "SdkCount.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace sxtest {

namespace {

// Curl gets this limit in whole seconds (30000 / 1000 = 30), so a value below 1000 would become 0,
// which curl takes as no limit.
constexpr int kCallMs = 30000;

QByteArray SearchRequest(const QString& pattern, const QString& filterDir) {
    const QJsonObject input{{"pattern", pattern}, {"filterDir", filterDir}};
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "SXRpcServer.Searcher.V1.Search"},
                              {"params", QJsonObject{{"input", input}}}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

}  // namespace

int SdkSearchCount(quint16 port, const QString& pattern, const QString& filterDir) {
    QProcess curl;
    curl.start("curl", {"-sS", "--max-time", QString::number(kCallMs / 1000), "-H",
                        "Content-Type: application/json", "--data-binary", "@-",
                        QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    curl.write(SearchRequest(pattern, filterDir));
    // With "@-" curl reads the body from standard input up to its end, so the request is sent only
    // after this close.
    curl.closeWriteChannel();
    // Waiting 35 s against curl's own 30 lets curl give up first; the kill is for one that hangs.
    if (!curl.waitForFinished(kCallMs + 5000)) {
        curl.kill();
        curl.waitForFinished(kCallMs);
        return -1;
    }
    const QJsonObject result =
        QJsonDocument::fromJson(curl.readAllStandardOutput()).object().value("result").toObject();
    // Empty or non-JSON output yields empty objects, so a failed curl also lands here through the
    // default -1.
    if (result.value("errno").toInt(-1) != 0) {
        return -1;
    }
    const QJsonObject output = result.value("data").toObject().value("output").toObject();
    return output.value("count").toInt(-1);
}

}  // namespace sxtest
