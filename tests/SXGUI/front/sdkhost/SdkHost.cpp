// Test host of the HTTP programming interface: loads the index of one volume
// folder, serves it through CRpcServerSDK on 127.0.0.1 at HttpServerPort()
// (SX_RPC_HTTP_PORT) until SIGTERM or SIGINT, then ends and prints "host ended".
// Exit codes: 0 after a clean end, 2 bad arguments, 3 no index, 4 no listener.
//
// Usage: sxsdkhost --volume DIR --index DIR [--sync-log FILE] [--sync-refuse PATH]
//                  [--sync-hold FILE]
// Its SyncIndex stands in for the index service: each folder is appended to the
// log file as a line; PATH is answered as undelivered; with --sync-hold a call
// made while FILE is missing logs "held <folder>" and waits (bounded) until FILE
// exists or the host quits, so tests can keep requests in flight. Main thread; the interface's work
// runs on its worker threads.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSharedPointer>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "QuietSearchCallBack.h"
#include "core/AppPath.h"
#include "front/DriveIndexMap.h"
#include "front/RpcServerSDK.h"
#include "front/SdkBackEnd.h"
#include "http/HttpLimits.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kHoldLimitMs = 20000;

struct HostOptions {
    QString volume;
    QString indexDir;
    QString syncLog;
    QString syncRefuse;
    QString syncHold;
};

std::atomic<bool> g_quitting{false};
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    (void)::write(g_signalPipe[1], &byte, 1);
}

bool ParseOptions(int argc, char** argv, HostOptions& options) {
    const struct {
        const char* name;
        QString* value;
    } kOptions[] = {{"--volume", &options.volume},
                    {"--index", &options.indexDir},
                    {"--sync-log", &options.syncLog},
                    {"--sync-refuse", &options.syncRefuse},
                    {"--sync-hold", &options.syncHold}};
    for (int i = 1; i + 1 < argc; i += 2) {
        bool known = false;
        for (const auto& option : kOptions) {
            if (std::strcmp(argv[i], option.name) == 0) {
                *option.value = QFile::decodeName(argv[i + 1]);
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    return argc % 2 == 1 && !options.volume.isEmpty() && !options.indexDir.isEmpty();
}

// The stand-in for the index service's sync request.
CRpcServerSDK::IndexSyncPath MakeSync(const HostOptions& options) {
    auto mutex = QSharedPointer<QMutex>::create();
    return [options, mutex](const QString& folder) {
        const auto append = [&](const QString& line) {
            QMutexLocker locker(mutex.data());
            QFile log(options.syncLog);
            if (!options.syncLog.isEmpty() && log.open(QIODevice::Append)) {
                log.write(line.toUtf8() + "\n");
            }
        };
        if (!options.syncHold.isEmpty() && !QFileInfo::exists(options.syncHold)) {
            append("held " + folder);
            const QDeadlineTimer deadline(kHoldLimitMs);
            while (!QFileInfo::exists(options.syncHold) && !g_quitting && !deadline.hasExpired()) {
                QThread::msleep(5);
            }
        }
        append(folder);
        return folder != options.syncRefuse;
    };
}

// Quits the application on SIGTERM or SIGINT.
void QuitOnSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        g_quitting = true;
        app.quit();
    });
    ::signal(SIGTERM, OnSignal);
    ::signal(SIGINT, OnSignal);
}

int Serve(QCoreApplication& app, const HostOptions& options) {
    sxtest::CQuietSearchCallBack owner;
    auto search = QSharedPointer<CSearch>::create(options.volume, options.indexDir, &owner);
    if (!search->Load()) {
        std::fprintf(stderr, "sxsdkhost: no index of %s in %s\n", qPrintable(options.volume),
                     qPrintable(options.indexDir));
        return 3;
    }
    CDriveIndexMap indexes;
    indexes.Insert(GetPathDevice(options.volume), search);
    CSdkBackEnd backEnd(indexes, CSdkBackEnd::LookupInIndexes(indexes));
    {
        CRpcServerSDK sdk;
        sdk.SetIndexSyncPath(MakeSync(options));
        if (!sdk.Start(&backEnd, HttpServerPort())) {
            return 4;
        }
        std::fflush(stdout);  // the start line tells the test that the host serves
        QuitOnSignals(app);
        app.exec();
    }
    search->Close();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: sxsdkhost --volume DIR --index DIR [--sync-log FILE] "
                     "[--sync-refuse PATH] [--sync-hold FILE]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    InitSettings();
    const int result = Serve(app, options);
    std::printf("host ended\n");
    std::fflush(stdout);
    return result;
}
