// The usage events of the window's loading and of finished searches: "search"
// after every finished search, "first_search" on the first finished search of a
// day, and "first_startup_today" on the first start of a day (which also starts
// the day's search and preview counters again). GAnalytics sends nothing while
// reporting is not configured. Main thread.
#pragma once

#include <QString>
#include <QVariantMap>

class CUsageEvents {
public:
    struct StartFacts {
        int uiStyle = 0;  // 0 system, 1 light, 2 dark
        bool previewDocked = false;
        bool startHidden = false;
        int previewCount = 0;
        int searchCount = 0;
    };

    static void SearchFinished(int rows, int searchTimeMs, int searchType);
    // Sends "first_startup_today" when the stored day of the last start is not
    // today, stores today and resets the stored counters; true when it did (the
    // caller resets its own counters).
    static bool DailyStart(const StartFacts& facts);
    static QVariantMap DailyStartParams(const StartFacts& facts, bool singleViewer);
    // "advance" for type 2, "whole" for type 1, "fuzzy" for any other.
    static QString SearchTypeName(int searchType);

private:
    static void FirstSearchOfTheDay();
    static QString OsName();
};
