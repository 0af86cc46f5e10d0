// Failed library checks (a wrong password or hash, an unserved library) per peer
// address: the fifth failure within a minute bars the address for a minute, so
// a peer cannot try passwords at network speed. The bar is logged once. Any
// thread; one mutex.
#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <mutex>

class CFailedChecks {
public:
    using Clock = std::chrono::steady_clock;

    bool IsBarred(const QString& address);
    void Fail(const QString& address);

private:
    struct Record {
        int failures = 0;
        Clock::time_point windowStart;
        Clock::time_point barredUntil;
    };
    // Forgets records whose window and bar have both run out.
    void Prune(Clock::time_point now);

    std::mutex m_mutex;
    QHash<QString, Record> m_records;
};
