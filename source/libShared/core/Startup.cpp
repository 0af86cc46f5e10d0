// Start-up helpers and the start-up log lines.
#include "core/Startup.h"

#include "BuildConfig.h"
#include "analytics/AnalyticsClientId.h"
#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/MemoryProbe.h"
#include "system/SystemUtil.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSysInfo>
#include <utility>
#include <vector>

namespace {

constexpr const char kFeatureTag[] = "OCR";
constexpr const char kBuildEdition[] = "Desktop Community";
constexpr int kAnalyticsSendIntervalMs = 3000;

QString NativeJoined(const QStringList& paths) {
    QStringList native;
    for (const QString& path : paths) {
        // Each path is converted before joining, and the semicolon separates the entries on the
        // single log line.
        native << QDir::toNativeSeparators(path);
    }
    return native.join(';');
}

// The order matters: logStartupEnvironment shortens the list from its end, so the identity lines
// must come first. Building the list also creates the folders it names, since the path helpers
// create on demand, and this happens even when those lines are cut.
std::vector<std::pair<const char*, QString>> StartupLines() {
    return {
        {"Application: %1", QCoreApplication::applicationName()},
        {"Features: %1", kFeatureTag},
        {"Version: %1", QCoreApplication::applicationVersion()},
        {"Edition: %1", kBuildEdition},
        {"Organization: %1", QCoreApplication::organizationName()},
        {"Domain: %1", QCoreApplication::organizationDomain()},
        {"System: %1", QSysInfo::prettyProductName()},
        {"Architecture: %1", QSysInfo::buildCpuArchitecture()},
        {"User: %1", GetCurrentUserName()},
        {"Available memory: %1", formatByteSize(GetAvailableMemory())},
        {"Used memory: %1", formatByteSize(GetUsedMemory())},
        {"Process id: %1", QString::number(QCoreApplication::applicationPid())},
        {"Languages: %1", QLocale::system().uiLanguages().join(';')},
        {"Log folder: %1", GetLogPath()},
        {"Data folder: %1", GetDataDirPath()},
        {"Config folder: %1", GetConfigPath()},
        {"Private folder: %1", GetPrivatePath()},
        {"Temp folder: %1", GetTempPath()},
        {"Rpc folder: %1", GetRpcPath()},
        {"Lock folder: %1", GetLockPath()},
        {"Library paths: %1", NativeJoined(QCoreApplication::libraryPaths())},
    };
}

}  // namespace

void SetupApplication() {
    // Everything the programs create (logs, settings, sockets, temporary files)
    // belongs to the user alone.
    umask(077);
    // applicationDirPath needs an existing QCoreApplication, so the entry point must construct one
    // before this call.
    const QString appDir = QCoreApplication::applicationDirPath();
    // From here on, relative paths resolve against the program's folder, not the folder the user
    // started it from.
    QDir::setCurrent(appDir);
    QCoreApplication::addLibraryPath(appDir);
    QCoreApplication::addLibraryPath(QString("%1/%2").arg(appDir, "lib"));
    // The identity must be set before logStartupEnvironment, which reads the name, version and
    // organization back from QCoreApplication.
    QCoreApplication::setApplicationName(SX_APP_NAME);
    QCoreApplication::setApplicationVersion(SX_APP_VERSION);
    QCoreApplication::setOrganizationDomain(SX_ORG_DOMAIN);
    QCoreApplication::setOrganizationName(SX_ORG_NAME);
}

void logStartupEnvironment(const char* sourceName, int lineCount) {
    // GetLogPath returns the folder without a trailing separator, so one is added. The logger is
    // initialised before the first WriteLog below.
    InitLogger((GetLogPath() + QDir::separator()).toUtf8().toStdString());
    auto lines = StartupLines();
    // A count of 3 keeps the application, features and version lines. Zero, a negative count or
    // one beyond the list's size keeps them all.
    if (lineCount > 0 && lineCount < static_cast<int>(lines.size())) {
        lines.resize(lineCount);
    }
    for (const auto& line : lines) {
        // Each template has one %1, filled once, so a percent sign inside the value is not
        // expanded again.
        WriteLog(LOG_ALL, sourceName, __LINE__, QString(line.first).arg(line.second));
    }
}

void SetupAnalytics() {
    QString measurementId;
    QString apiSecret;
    GetSettingValue(kSettingAnalyticsId, measurementId);
    GetSettingValue(kSettingAnalyticsSecret, apiSecret);
    // The identity file is made only for an installation that reports at all.
    const bool configured = !measurementId.isEmpty() && !apiSecret.isEmpty();
    GAnalytics* analytics = GAnalytics::instance();
    analytics->setMeasurementId(measurementId);
    analytics->setApiSecret(apiSecret);
    // Both values are needed: an id without a secret counts as not configured and gives an empty
    // client identity.
    analytics->setClientId(configured ? GetAnalyticsClientId() : QString());
    analytics->setSendInterval(kAnalyticsSendIntervalMs);
    // Switched on last, when the ids, the secret and the interval are already in place.
    analytics->setEnabled(true);
}
