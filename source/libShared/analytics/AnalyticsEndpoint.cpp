// Addresses and reachability probe of usage reporting (see AnalyticsEndpoint.h).
#include "analytics/AnalyticsEndpoint.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QUrlQuery>
#include <memory>
#include <mutex>

namespace {

constexpr char kProbeUrl[] = "https://www.google-analytics.com/";
constexpr char kCollectBase[] = "https://www.google-analytics.com";
constexpr char kCollectPath[] = "/mp/collect";
constexpr long kProbeConnectTimeoutSec = 3;
constexpr long kProbeTotalTimeoutSec = 2;
constexpr qint64 kProbeReuseSec = 300;

QString SettingFromEnv(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString(fallback) : value;
}

const QString& ProbeUrl() {
    static const QString url = SettingFromEnv("SX_ANALYTICS_PROBE_URL", kProbeUrl);
    return url;
}

const QString& CollectBase() {
    static const QString base = SettingFromEnv("SX_ANALYTICS_URL", kCollectBase);
    return base;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// One request for the headers of the probe address; true when it completed.
bool ProbeOnce() {
    static std::once_flag curlInit;
    std::call_once(curlInit, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return false;
    }
    const QByteArray url = ProbeUrl().toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kProbeConnectTimeoutSec);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kProbeTotalTimeoutSec);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace

QUrl AnalyticsCollectUrl(const QString& measurementId, const QString& apiSecret) {
    QUrl url(CollectBase() + kCollectPath);
    QUrlQuery query;
    query.addQueryItem("measurement_id", measurementId);
    query.addQueryItem("api_secret", apiSecret);
    url.setQuery(query);
    return url;
}

int AnalyticsPostTimeoutMs() {
    static const int timeoutMs = []() {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_ANALYTICS_POST_TIMEOUT_MS", &ok);
        return ok && value > 0 ? value : kAnalyticsPostTimeoutMs;
    }();
    return timeoutMs;
}

bool IsAnalyticsEndpointReachable() {
    static std::mutex mutex;
    static bool probed = false;
    static bool reachable = false;
    static qint64 probedAtSec = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    const qint64 nowSec = QDateTime::currentSecsSinceEpoch();
    if (probed && nowSec - probedAtSec <= kProbeReuseSec) {
        return reachable;
    }
    probed = true;
    probedAtSec = nowSec;
    // The 2 s total time-out also bounds how long the probe may take to count.
    reachable = ProbeOnce();
    return reachable;
}
