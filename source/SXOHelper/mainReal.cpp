// Entry of the OCR helper: the start-up sequence and the start-up log.
#include "mainReal.h"

#include <unistd.h>

#include <QCoreApplication>
#include <memory>

#include "BoundedPdf.h"
#include "OcrOptions.h"
#include "RpcServer.h"
#include "core/Startup.h"

namespace {

constexpr int kOcrStartupLines = 13;

}  // namespace

int helperMain(int argc, char* argv[]) {
    // It reads any file its caller names: never with borrowed privileges.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return 1;
    }
    SetOcrHeapThreshold();
    QCoreApplication app(argc, argv);
    SetupApplication();
    // The helper logs the identity, system and process lines of the shared list.
    logStartupEnvironment("mainReal", kOcrStartupLines);
    std::unique_ptr<CRpcServer> server(new CRpcServer(&app));
    if (!server->startServer()) {
        return 1;
    }
    const int result = QCoreApplication::exec();
    server.reset();  // flushes the answers still on their way, then closes the connections
    if (CBoundedPdf::LeftBehindCalls() > 0) {
        // A PDF call given up on still runs inside the library: static destructors
        // would pull its state away under it, so the process leaves without them.
        ::_exit(result);
    }
    return result;
}
