// Figures of the hostile set and their JSON lines (see HostileFigures.h).
#include "HostileFigures.h"

#include <sched.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// Turns the figures of a case into one compact JSON line and back, and folds the cases into one
// set that is judged against the goals below. HostileLine and HostileSetLine both start from
// FiguresObject, so a key renamed there must be renamed in ParseHostileLine too. HostileSetLine
// expects the result of SumHostileFigures, since GoalsMet compares totals and overall peaks.
constexpr double kServiceGoalMb = 300;
constexpr double kHelperGoalMb = 600;
constexpr double kTempGoalMb = 4096;
// On two cores.
constexpr double kSecondsGoal = 120;

// Keeps one decimal: 12.34 becomes 123.4, rounds to 123 and gives 12.3.
double Rounded(double value) {
    return std::round(value * 10) / 10;
}

QJsonObject FiguresObject(const HostileFigures& figures) {
    QJsonObject object{{"case", figures.caseName},
                       {"good_files", figures.goodFiles},
                       {"indexed_good", figures.indexedGood},
                       {"service_peak_rss_mb", Rounded(figures.servicePeakMb)},
                       {"helper_peak_rss_mb", Rounded(figures.helperPeakMb)},
                       {"seconds", Rounded(figures.seconds)},
                       {"temp_peak_mb", Rounded(figures.tempPeakMb)}};
    const std::pair<const char*, bool> flags[] = {{"timed_out", figures.timedOut},
                                                  {"oom", figures.oom},
                                                  {"service_ended", figures.serviceEnded},
                                                  {"failed", figures.failed}};
    // A false flag leaves no key, which ParseHostileLine reads back as false. QJsonObject keeps
    // its keys sorted, so the order of insertion does not show in the line.
    for (const auto& flag : flags) {
        if (flag.second) {
            object.insert(QLatin1String(flag.first), true);
        }
    }
    return object;
}

// Counts the CPUs the calling thread may run on, so a narrowed affinity mask lowers the figure; 0
// means the call failed.
int Cores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Judges the figures as passed in, before rounding: a peak of 300.04 MB is printed as 300 yet
// misses the goal. Memory and temp limits may be reached exactly, while the seconds must stay
// below theirs.
bool GoalsMet(const HostileFigures& set) {
    return set.indexedGood == set.goodFiles && set.servicePeakMb <= kServiceGoalMb &&
           set.helperPeakMb <= kHelperGoalMb && set.tempPeakMb <= kTempGoalMb &&
           set.seconds < kSecondsGoal && !set.timedOut && !set.oom && !set.serviceEnded &&
           !set.failed;
}

}  // namespace

QByteArray HostileLine(const HostileFigures& figures) {
    return QJsonDocument(FiguresObject(figures)).toJson(QJsonDocument::Compact);
}

bool ParseHostileLine(const QByteArray& line, HostileFigures& figures) {
    // Text that is not JSON gives an empty object, so the check below rejects it before figures is
    // touched. Other missing keys read as 0, false or an empty string.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    if (!object.contains("case") || !object.contains("indexed_good")) {
        return false;
    }
    figures.caseName = object.value("case").toString();
    figures.goodFiles = object.value("good_files").toInt();
    figures.indexedGood = object.value("indexed_good").toInt();
    figures.servicePeakMb = object.value("service_peak_rss_mb").toDouble();
    figures.helperPeakMb = object.value("helper_peak_rss_mb").toDouble();
    figures.seconds = object.value("seconds").toDouble();
    figures.tempPeakMb = object.value("temp_peak_mb").toDouble();
    figures.timedOut = object.value("timed_out").toBool();
    figures.oom = object.value("oom").toBool();
    figures.serviceEnded = object.value("service_ended").toBool();
    figures.failed = object.value("failed").toBool();
    return true;
}

HostileFigures SumHostileFigures(const std::vector<HostileFigures>& cases) {
    HostileFigures set;
    set.caseName = QStringLiteral("all");
    for (const HostileFigures& one : cases) {
        set.goodFiles += one.goodFiles;
        set.indexedGood += one.indexedGood;
        // Peaks are not added up: 120 and 280 MB give 280, while 30 and 50 seconds give 80.
        set.servicePeakMb = std::max(set.servicePeakMb, one.servicePeakMb);
        set.helperPeakMb = std::max(set.helperPeakMb, one.helperPeakMb);
        set.seconds += one.seconds;
        set.tempPeakMb = std::max(set.tempPeakMb, one.tempPeakMb);
        set.timedOut = set.timedOut || one.timedOut;
        set.oom = set.oom || one.oom;
        set.serviceEnded = set.serviceEnded || one.serviceEnded;
        set.failed = set.failed || one.failed;
    }
    return set;
}

QByteArray HostileSetLine(const HostileFigures& set) {
    QJsonObject object = FiguresObject(set);
    object.insert("cores", Cores());
    object.insert("goals", HostileGoals());
    object.insert("goals_met", GoalsMet(set));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString HostileGoals() {
    // The limits come from the constants GoalsMet tests, so both change together; the core count
    // is fixed text.
    return QStringLiteral(
               "every good file indexed, service_peak_rss_mb <= %1, helper_peak_rss_mb <= %2, "
               "temp_peak_mb <= %3, the whole set under %4 s on 2 cores")
        .arg(kServiceGoalMb)
        .arg(kHelperGoalMb)
        .arg(kTempGoalMb)
        .arg(kSecondsGoal);
}
