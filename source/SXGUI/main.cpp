// Entry point of the search program sxgui: prepares the application, hands a
// start without arguments over to a search program that already runs, runs the
// command-line actions, then opens the main window and applies a search or folder
// that the command line asks for once the indexes have loaded. A start that ends
// early (hand-over, command-line action) opens no window and returns 0. Main
// thread.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QVector>
#include <cstdio>

#include "core/Startup.h"
#include "desktop/ShellContextMenuHelper.h"
#include "filetypes/LanguageSetup.h"
#include "filetypes/ListTexts.h"
#include "grpc/gRpcRemoteSearch.h"
#include "log/Logger.h"
#include "preview/TextViewer.h"
#include "settings/SettingAccess.h"
#include "window/CommandLineActions.h"
#include "window/CommandLineSearch.h"
#include "window/HandOver.h"
#include "window/SXGUI.h"
#include "window/StartupCosts.h"
#include "window/StartupEnvironment.h"

namespace {

// A set-user-id program would open the invoking user's files and sockets with
// another user's rights.
bool RunsWithOtherIds() {
    return getuid() != geteuid() || getgid() != getegid();
}

// The program's own command-line actions: the file manager's context-menu entry
// for this program ("/se", "/sd", and "/di" after deleting the index files).
class CEntryActions : public ICommandLineActions {
public:
    void EnableContextMenu() override {
        SetupLanguage();
        CShellContextMenuHelper entry{QString()};
        entry.Enable(ListText(1209), CShellContextMenuHelper::MenuCommand(QDir::toNativeSeparators(
                                         QCoreApplication::applicationFilePath())));
    }
    void DisableContextMenu() override { CShellContextMenuHelper{QString()}.Disable(); }
};

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    return args;
}

// "/di", "/se" and "/sd" run before any window exists and need no display.
int RunConsoleAction(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetupApplication();
    InitSettings();
    CEntryActions actions;
    RunCommandLineActions(QCoreApplication::arguments(), actions);
    return 0;
}

void ShowWindow(CSXGUI& window, bool startHidden) {
    if (startHidden) {
        window.showMinimized();
        window.hide();
        return;
    }
    window.show();
}

}  // namespace

int main(int argc, char** argv) {
    if (RunsWithOtherIds()) {
        std::fputs("sxgui does not run with set-user-id or set-group-id rights.\n", stderr);
        return -1;
    }
    if (IsConsoleAction(ArgumentsOf(argc, argv))) {
        return RunConsoleAction(argc, argv);
    }
    SetupHighDpi();
    CTextViewer::UseMappedLargeBlocks();
    QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents);
    QApplication app(argc, argv);
    SetupApplication();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 1 && HandOverToRunningInstance()) {
        return 0;
    }
    qRegisterMetaType<QVector<int>>("QVector<int>");
    InitSettings();
    SetupAnalytics();
    CEntryActions actions;
    if (RunCommandLineActions(args, actions)) {
        return 0;
    }
    // The search program's own start-up lines, not the services' shared ones.
    static_cast<void (*)()>(logStartupEnvironment)();
    CStartupCosts costs;
    costs.MeasureCatalogue(SetupLanguage);
    costs.MeasureStyleSheets();
    costs.MeasureIconLookups();
    costs.Log();
    const bool startHidden = args.mid(1).contains(QStringLiteral("/a"));
    // Remote libraries are searched over gRPC.
    CgRpcRemoteSearch::Install();
    CSXGUI window(startHidden);
    window.Init();
    ShowWindow(window, startHidden);
    window.StartRpcService();
    window.StartLoading();
    ScheduleCommandLineSearch(window, args);
    app.exec();
    return 0;
}
