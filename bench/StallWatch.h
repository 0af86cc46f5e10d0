// Watches the user-interface thread's event loop with a 16 ms heartbeat and keeps
// the longest gap between two beats: how long the window could not answer.
// Main thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class CStallWatch : public QObject {
public:
    CStallWatch();
    // Starts watching afresh.
    void Start();
    // The longest gap since Start, in ms, counting the time since the last beat.
    double LongestGapMs() const;

private:
    void Beat();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
