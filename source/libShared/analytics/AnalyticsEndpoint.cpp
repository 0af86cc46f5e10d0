// Addresses and reachability probe of usage reporting (see AnalyticsEndpoint.h).
#include "analytics/AnalyticsEndpoint.h"

#include <QUrlQuery>

#include "system/ReachabilityProbe.h"

namespace {

constexpr char kProbeUrl[] = "https://www.google-analytics.com/";
constexpr char kCollectBase[] = "https://www.google-analytics.com";
constexpr char kCollectPath[] = "/mp/collect";
constexpr qint64 kProbeReuseSec = 300;

// A variable that is set but empty counts as unset, so an override can replace an address but
// never blank it.
QString SettingFromEnv(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QString(fallback) : value;
}

// The static is initialised under the language's guarantee for concurrent first calls, and the
// returned reference stays valid for later ones.
const QString& ProbeUrl() {
    static const QString url = SettingFromEnv("SX_ANALYTICS_PROBE_URL", kProbeUrl);
    return url;
}

const QString& CollectBase() {
    static const QString base = SettingFromEnv("SX_ANALYTICS_URL", kCollectBase);
    return base;
}

}  // namespace

QUrl AnalyticsCollectUrl(const QString& measurementId, const QString& apiSecret) {
    // Base and path are joined as plain text, so an override must end without a slash, or the URL
    // gets "//mp/collect".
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
        // Text that is no number, zero and negatives fall back to 30000; zero must not pass,
        // because Qt takes a transfer time-out of 0 as none at all.
        return ok && value > 0 ? value : kAnalyticsPostTimeoutMs;
    }();
    return timeoutMs;
}

bool IsAnalyticsEndpointReachable() {
    // All callers share this one probe object; a fresh one per call would have no earlier answer
    // to reuse.
    static CReachabilityProbe probe(kProbeReuseSec);
    return probe.IsReachable(ProbeUrl());
}
