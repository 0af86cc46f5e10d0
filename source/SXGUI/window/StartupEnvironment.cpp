// High-DPI set-up and start-up log (see StartupEnvironment.h).
#include "StartupEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QSysInfo>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "system/MemoryProbe.h"
#include "system/SystemUtil.h"

namespace {

// Prepares the process for its display and its log. SetupHighDpi takes one of two ways, depending
// on a setting: Qt's own scaling attributes, or an environment variable that fixes the factor.
// logStartupEnvironment opens the log and then sends label and value pairs through LogValue one by
// one. It reads the application's name, version and organisation from Qt, so these have to be set
// before it is called.
void LogValue(const char* label, const QString& value) {
    WriteLog(LOG_ALL, "main", __LINE__, QStringLiteral("%1: %2").arg(QLatin1String(label), value));
}

// Joins the folders with semicolons, so they fill one log line however many there are.
QString NativeLibraryPaths() {
    QStringList paths;
    for (const QString& path : QCoreApplication::libraryPaths()) {
        paths << QDir::toNativeSeparators(path);
    }
    return paths.join(QLatin1Char(';'));
}

}  // namespace

void SetupHighDpi() {
    if (IsFitDpiEnabled()) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        return;
    }
    // The g format drops trailing zeros, so 1.0 is written as "1". The variable belongs to the
    // process environment, which child processes inherit by default.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(1.0, 'g', 6));
}

void logStartupEnvironment() {
    // Comes before the first value, so that the lines below reach the log file too.
    InitLogger((GetLogPath() + QDir::separator()).toUtf8().toStdString());
    LogValue("Application", QCoreApplication::applicationName());
    LogValue("Component", QStringLiteral("OCR"));
    LogValue("Version", QCoreApplication::applicationVersion());
    LogValue("Organization", QCoreApplication::organizationName());
    LogValue("Domain", QCoreApplication::organizationDomain());
    LogValue("System", QSysInfo::prettyProductName());
    LogValue("Built for", QSysInfo::buildCpuArchitecture());
    LogValue("User", GetCurrentUserName());
    LogValue("Available memory", formatByteSize(GetAvailableMemory()));
    LogValue("Used memory", formatByteSize(GetUsedMemory()));
    LogValue("Process id", QString::number(QCoreApplication::applicationPid()));
    LogValue("UI languages", QLocale::system().uiLanguages().join(QLatin1Char(';')));
    LogValue("Icon theme", QIcon::themeName());
    LogValue("Log folder", GetLogPath());
    LogValue("Data folder", GetDataDirPath());
    LogValue("Configuration folder", GetConfigPath());
    LogValue("Private folder", GetPrivatePath());
    LogValue("Temp folder", GetTempPath());
    LogValue("RPC folder", GetRpcPath());
    LogValue("Lock folder", GetLockPath());
    LogValue("Library paths", NativeLibraryPaths());
}
