// Whether a web address answers, asked with one header-only HTTP(S) request and
// remembered for a while, so that several features asking within a short time
// cause one request. The usage reporting and the search program's network check
// each keep one.
//
// The request: HEAD (no body), connect time-out 3 s, whole transfer 2 s, no
// signals, only http and https. It counts as an answer when libcurl completed it
// (an HTTP error status is an answer too) within 4 whole seconds.
//
// The remembered answer is reused while it is at most the reuse length old and was
// given for the same address; otherwise the next call asks again. One mutex
// serialises the calls and is held during the request, so a caller that comes
// while a request runs waits for it and then gets its answer without a request of
// its own. Any thread; a call blocks at most about the request's time-outs.
#pragma once

#include <QString>
#include <functional>
#include <mutex>

class CReachabilityProbe {
public:
    using Clock = std::function<qint64()>;  // seconds since the epoch

    // clock: the time source (the system's when empty; tests pass their own).
    explicit CReachabilityProbe(qint64 reuseSec, Clock clock = Clock());

    // The remembered answer for url, or a new request's. An empty url is never
    // asked: false, and nothing is remembered.
    bool IsReachable(const QString& url);

private:
    // One request, without remembering; true when it was answered in time.
    static bool AskOnce(const QString& url);

    const qint64 m_nReuseSec;
    const Clock m_clock;
    std::mutex m_mutex;
    int m_nAnswer = -1;  // -1 not asked yet, 0 not reachable, 1 reachable
    qint64 m_nAskedAtSec = 0;
    QString m_qstrAskedUrl;
};
