// The window's usage events; see the header.
#include "window/UsageEvents.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QSettings>
#include <QSysInfo>
#include <QTime>

#include "analytics/GAnalytics.h"
#include "search/SearchHit.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SettingFlag.h"
#include "window/WindowSettingNames.h"

namespace {

// Sends usage events for finished searches and for the first search and first start of a day. Days
// are compared as Julian day numbers, which are plain integers, kept as text in the settings so
// that the once-a-day rule survives a restart. SearchFinished passes through FirstSearchOfTheDay
// before sending its own event, while DailyStart stands alone and also resets the daily counters.
qint64 Today() {
    return QDate::currentDate().toJulianDay();
}

// A missing or non-numeric setting gives 0, which never equals a present-day Julian day and so
// reads as "not yet today".
qint64 StoredNumber(const char* name) {
    QString value;
    return GetSettingValue(name, value) ? value.toLongLong() : 0;
}

QString Country() {
    return QLocale::countryToString(QLocale().country());
}

}  // namespace

// Every value other than the two tested ones is reported as "fuzzy".
QString CUsageEvents::SearchTypeName(int searchType) {
    if (searchType == SEARCH_OPERATOR) {
        return QStringLiteral("advance");
    }
    return searchType == SEARCH_PHRASE ? QStringLiteral("whole") : QStringLiteral("fuzzy");
}

void CUsageEvents::SearchFinished(int rows, int searchTimeMs, int searchType) {
    FirstSearchOfTheDay();
    // Integer division coarsens the figures: 250 rows are sent as 2, 99 rows as 0, and 1234 ms as
    // 12.
    GAnalytics::instance()->sendEvent(QStringLiteral("search"),
                                      QVariantMap{{"rows", rows / 100},
                                                  {"take_time", searchTimeMs / 100},
                                                  {"type", SearchTypeName(searchType)}});
}

// The process looks at the stored day once a day only.
void CUsageEvents::FirstSearchOfTheDay() {
    static qint64 s_nCheckedDay = 0;
    const qint64 today = Today();
    if (s_nCheckedDay == today) {
        return;
    }
    // Set before the stored day is read, so later searches today return early without touching the
    // settings, whatever the outcome below.
    s_nCheckedDay = today;
    const qint64 stored = StoredNumber(kSettingFirstSearchDay);
    // A stored day in the future, as after the clock was set back, also suppresses the event until
    // the date passes it.
    if (stored == today || stored > today) {
        return;
    }
    SetSettingValue(kSettingFirstSearchDay, QString::number(today));
    GAnalytics::instance()->sendEvent(
        QStringLiteral("first_search"),
        QVariantMap{{"time_H", QTime::currentTime().hour()}, {"country", Country()}});
}

bool CUsageEvents::DailyStart(const StartFacts& facts) {
    const qint64 today = Today();
    // Only equality counts here, so a stored day later than today is treated as a new day. On the
    // same day the counters are left running.
    if (StoredNumber(kSettingLastStartDay) == today) {
        return false;
    }
    const bool singleViewer = IsSettingOn(kSettingSingleViewer, "1");
    GAnalytics::instance()->sendEvent(QStringLiteral("first_startup_today"),
                                      DailyStartParams(facts, singleViewer));
    SetSettingValue(kSettingLastStartDay, QString::number(today));
    // The counters restart only once the event is built. Its counts come from facts, so the caller
    // must have read them before this call.
    SetSettingValue(kSettingSearchCount, QStringLiteral("0"));
    SetSettingValue(kSettingPreviewCount, QStringLiteral("0"));
    return true;
}

QVariantMap CUsageEvents::DailyStartParams(const StartFacts& facts, bool singleViewer) {
    static const char* const kThemes[] = {"system", "light", "dark"};
    // The clamp keeps the index inside kThemes, whose order must match the style numbers: -1 gives
    // "system" and 7 gives "dark".
    const int style = qBound(0, facts.uiStyle, 2);
    return QVariantMap{
        {"os", OsName()},
        {"release", QStringLiteral("OCR")},
        {"theme", QString::fromLatin1(kThemes[style])},
        {"file_view_float", facts.previewDocked ? "yes" : "no"},
        {"file_view_single", singleViewer ? "yes" : "no"},
        {"type", facts.startHidden ? "auto" : "manual"},
        {"pre_view_times", facts.previewCount / 10},
        {"pre_search_times", facts.searchCount / 10},
        {"time_H", QTime::currentTime().hour()},
        {"version", QCoreApplication::applicationVersion()},
        {"country", Country()},
        {"language", QLocale::languageToString(QLocale().language())},
    };
}

QString CUsageEvents::OsName() {
    const QString pretty = QSysInfo::prettyProductName();
    const QString lower = pretty.toLower();
    // The name is already lower case here, and the blank after "uos" is part of the match. These
    // systems report the minor version from their own file, or an empty text when it is absent.
    if (lower.contains(QLatin1String("uos ")) || lower.contains(QLatin1String("deepin"))) {
        return QSettings(QStringLiteral("/etc/os-version"), QSettings::IniFormat)
            .value(QStringLiteral("Version/MinorVersion"))
            .toString();
    }
    // The two parts are joined without a separator, as in "Ubuntu 22.04" and "ubuntu" giving
    // "Ubuntu 22.04ubuntu".
    return pretty + QSysInfo::productType();
}
