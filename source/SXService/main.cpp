// Entry point of the index service program sxservice: builds the process-wide
// objects in order (application, identity, log, settings, usage reporting), the
// service object and its JSON-RPC service, and hands the command line to the
// service framework, whose result is the exit status. "-e FILE" extracts one file
// inside the service object's construction and ends there, printing only what the
// extraction logs. Main thread.
#include <malloc.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "core/AppPath.h"
#include "core/Startup.h"
#include "host/IndexService.h"
#include "host/RpcServer.h"
#include "host/ServiceRestart.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"

namespace {

// A document's text (several MB for a large file) is made on a parse thread and
// freed on the writer's. Left to itself, glibc raises its mapping threshold once
// such a block is freed and serves the next ones from the threads' heaps, where
// freed text stays resident beside new text. At a fixed 1 MiB, every large text
// is mapped on its own and goes back to the system when freed.
constexpr int kMmapThresholdBytes = 1024 * 1024;

// A set-user-id service would read the invoking user's environment and serve its
// sockets with another user's rights.
bool RunsWithOtherIds() {
    return getuid() != geteuid() || getgid() != getegid();
}

void StartLog(bool extractOnly) {
    if (extractOnly) {
        InitLogger((GetLogPath() + QDir::separator()).toUtf8().toStdString());
        return;
    }
    logStartupEnvironment("main");
}

}  // namespace

int main(int argc, char** argv) {
    if (RunsWithOtherIds()) {
        std::fputs("sxservice does not run with set-user-id or set-group-id rights.\n", stderr);
        return -1;
    }
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
    // Log lines reach a pipe or file as they are written, not in blocks.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    SetupApplication();
    const bool extractOnly = CIndexService::IsExtractCommand(argc, argv);
    StartLog(extractOnly);
    InitSettings();
    if (!extractOnly) {
        SetupAnalytics();
    }
    WaitForReplacedService();
    CIndexService service(&app, argc, argv);
    CRpcServer rpcServer(&app);
    service.SetRpcServer(&rpcServer);
    rpcServer.SetRestartHandler([&service] { service.Restart(); });
    return service.exec();
}
