// What one case of the hostile set measured, or the whole set, and its JSON line:
// {"case","good_files","indexed_good","service_peak_rss_mb","helper_peak_rss_mb",
// "seconds","temp_peak_mb"}, then "timed_out", "oom", "service_ended" and
// "failed" when true (MB = 2^20 bytes). The set's line adds "cores", the goals and whether they
// were met. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct HostileFigures {
    QString caseName;
    int goodFiles = 0;
    int indexedGood = 0;       // good files a search for their word finds
    double servicePeakMb = 0;  // the service's high-water mark
    // The largest sum, over one sample, of the helpers' high-water marks.
    double helperPeakMb = 0;
    double seconds = 0;     // from the service's start until the sync was indexed
    double tempPeakMb = 0;  // the data root's largest growth
    bool timedOut = false;
    bool oom = false;           // the memory limit was passed and the case ended
    bool serviceEnded = false;  // the service ended by itself before the end
    bool failed = false;        // the case could not be run or gave no figures
};

QByteArray HostileLine(const HostileFigures& figures);
// The figures of a line of HostileLine; false when it is none.
bool ParseHostileLine(const QByteArray& line, HostileFigures& figures);
// The whole set: sums of good files and seconds, the largest peaks, any flag.
HostileFigures SumHostileFigures(const std::vector<HostileFigures>& cases);
// The set's line, with "cores" (this process's), "goals" and "goals_met".
QByteArray HostileSetLine(const HostileFigures& set);
// The goals, as text for the usage and the set's line.
QString HostileGoals();
