// The order of the command-line actions and their default implementations.
#include "CommandLineActions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSysInfo>
#include <QVariantMap>

#include "analytics/GAnalytics.h"
#include "client/RpcClientSxGui.h"
#include "filetypes/LanguageSetup.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/CommandLine.h"
#include "window/CommandLineHelp.h"
#include "window/HandOver.h"
#include "window/IndexFileRemoval.h"

namespace {

// How long "/g" waits for its event to leave before the program ends anyway.
constexpr int kUsageEventWaitMs = 5000;

// Search type of a hand-over when "/st" is not given: search with operators.
constexpr int kHandOverSearchType = 2;

// Missing or blank keywords lead to the help box and end the program. Otherwise the result is that
// of the hand-over, so a search that reaches no running program returns false and a window opens
// here.
bool RunSearchAction(const QStringList& args, ICommandLineActions& actions) {
    QString keywords, folder, name, exts;
    int searchType = kHandOverSearchType;
    if (!ParseSearchArguments(args, keywords, folder, name, exts, searchType)) {
        actions.ShowHelp();
        return true;
    }
    return actions.HandOverSearch(keywords, folder, name, exts, searchType);
}

QString FolderToHandOver(const CCommandLine& line) {
    if (const auto folder = line.Value(QStringLiteral("/sp"))) {
        return *folder;
    }
    // Reached when "/sp" ends the command line without a folder: the shell's current folder is
    // used, or an empty string when PWD is not set.
    return QString::fromUtf8(qgetenv("PWD"));
}

}  // namespace

void ICommandLineActions::SetLanguage(uint number) {
    SetLanguageById(number);
}

void ICommandLineActions::SendUsageEvent(const QString& eventName) {
    QVariantMap values;
    values.insert(QStringLiteral("os"), QSysInfo::prettyProductName());
    values.insert(QStringLiteral("release"), QStringLiteral("OCR"));
    values.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    values.insert(QStringLiteral("country"),
                  QStringLiteral("%1").arg(QLocale::countryToString(QLocale().country())));
    GAnalytics::instance()->sendEvent(eventName, values);
    // The program ends after this action, so the event is given time to leave first.
    GAnalytics::instance()->waitForSent(kUsageEventWaitMs);
}

void ICommandLineActions::DeleteIndexFiles() {
    QString folder;
    GetSettingValue(QString::fromLatin1(kSettingIndexDir), folder);
    DeleteIndexFolderFiles(folder);
    // A virtual call, so the entry is removed by whatever implementation the program supplies.
    DisableContextMenu();
}

bool ICommandLineActions::HandOverFolder(const QString& folder) {
    return HandOverCall([&folder](CRpcClientSxGui& client) { return client.SetDir(folder); });
}

bool ICommandLineActions::HandOverSearch(const QString& keywords, const QString& folder,
                                         const QString& name, const QString& exts, int searchType) {
    return HandOverCall([&](CRpcClientSxGui& client) {
        return client.Search(keywords, folder, name, exts, searchType);
    });
}

void ICommandLineActions::ShowHelp() {
    ShowCommandLineHelp();
}

// The first matching test wins, whatever the order on the command line: "/se /di" deletes the
// index files and never enables the entry.
bool RunCommandLineActions(const QStringList& args, ICommandLineActions& actions) {
    const CCommandLine line(args);
    if (line.IsEmpty()) {
        return false;
    }
    if (line.Has(QStringLiteral("/l"))) {
        // Has and Value are asked separately because "/l" may end the list: the language then
        // stays as it is, but the program still ends.
        if (const auto number = line.Value(QStringLiteral("/l"))) {
            actions.SetLanguage(number->toUInt());  // 0 (not a number) goes by the locale
        }
        return true;
    }
    if (line.Has(QStringLiteral("/g"))) {
        if (const auto name = line.Value(QStringLiteral("/g"))) {
            actions.SendUsageEvent(*name);
        }
        return true;
    }
    if (line.Has(QStringLiteral("/di"))) {
        actions.DeleteIndexFiles();
        return true;
    }
    if (line.Has(QStringLiteral("/sp"))) {
        return actions.HandOverFolder(FolderToHandOver(line));
    }
    // Tested before the search, so "/ns /s word" opens a window instead of handing the search
    // over.
    if (line.Has(QStringLiteral("/ns")) || line.Has(QStringLiteral("/a"))) {
        return false;
    }
    if (line.Has(QStringLiteral("/se"))) {
        actions.EnableContextMenu();
        return true;
    }
    if (line.Has(QStringLiteral("/sd"))) {
        actions.DisableContextMenu();
        return true;
    }
    // Arguments that are all stray also end up here and show the help box.
    return RunSearchAction(args, actions);
}

// Follows the order of tests in RunCommandLineActions and must change with it. For "/sp dir /se"
// the folder hand-over wins there, so this returns false although "/se" is given.
bool IsConsoleAction(const QStringList& args) {
    const CCommandLine line(args);
    if (line.IsEmpty() || line.Has(QStringLiteral("/l")) || line.Has(QStringLiteral("/g"))) {
        return false;
    }
    if (line.Has(QStringLiteral("/di"))) {
        return true;
    }
    if (line.Has(QStringLiteral("/sp")) || line.Has(QStringLiteral("/ns")) ||
        line.Has(QStringLiteral("/a"))) {
        return false;
    }
    return line.Has(QStringLiteral("/se")) || line.Has(QStringLiteral("/sd"));
}
