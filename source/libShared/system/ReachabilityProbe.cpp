// Header-only reachability requests with a remembered answer (see
// ReachabilityProbe.h).
#include "system/ReachabilityProbe.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

namespace {

// Answers whether a URL responds, from memory while the last answer is fresh and otherwise by one
// libcurl request. IsReachable holds the mutex over both the check and AskOnce, so the remembered
// answer, time and address change together. AskOnce keeps no result itself.
constexpr long kConnectTimeoutSec = 3;
// libcurl applies the smaller whole-transfer limit to the connect as well.
constexpr long kTotalTimeoutSec = 2;
// A request that took longer than this did not really answer.
constexpr qint64 kLongestAnswerSec = 4;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

qint64 SystemSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

}  // namespace

CReachabilityProbe::CReachabilityProbe(qint64 reuseSec, Clock clock)
    : m_nReuseSec(reuseSec), m_clock(clock ? std::move(clock) : Clock(SystemSeconds)) {}

bool CReachabilityProbe::IsReachable(const QString& url) {
    if (url.isEmpty()) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 nowSec = m_clock();
    // With a reuse length of 60, an answer asked for at second 100 serves up to second 160, and
    // second 161 asks again. A negative answer is reused in the same way.
    if (m_nAnswer != -1 && url == m_qstrAskedUrl && nowSec - m_nAskedAtSec <= m_nReuseSec) {
        return m_nAnswer == 1;
    }
    m_nAnswer = 0;
    m_nAskedAtSec = nowSec;
    m_qstrAskedUrl = url;
    m_nAnswer = AskOnce(url) ? 1 : 0;
    return m_nAnswer == 1;
}

bool CReachabilityProbe::AskOnce(const QString& url) {
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl || url.isEmpty()) {
        return false;
    }
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSec);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTotalTimeoutSec);
    // Keeps libcurl from using signals for its time-outs, which would be process-wide and
    // unsuitable with several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    QElapsedTimer took;
    took.start();
    const CURLcode result = curl_easy_perform(curl.get());
    // The division drops the fraction: 4999 ms gives 4 and still counts, 5000 ms gives 5 and does
    // not.
    return result == CURLE_OK && took.elapsed() / 1000 <= kLongestAnswerSec;
}
