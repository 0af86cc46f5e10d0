// The search program's direct hold on the index service: restart it, and ask it to
// synchronise its indexes now (everything, a list of files, one folder) instead of
// waiting for its schedule or its change watcher, or to take a new schedule. Each call builds its
// own JSON-RPC client (CRpcClientSxService) and service controller (QtServiceController) and drops
// them when it returns; nothing is kept between calls.
//
// The sync functions return true when the service took the request. When it did
// not, startService is true and no index service runs, they start the service
// instead and return whether that start succeeded (the request is not sent
// again); otherwise false. They run on the calling thread: the connection wait
// blocks it, the request's answer is awaited in a nested event loop (see
// RpcClientSxService.h), so the caller must allow re-entrance.
//
// IndexStopSrv stops the service and waits, on the calling thread and at most
// ServiceStopWaitMs(), until its command socket no longer answers (it has closed
// its indexes then); true when no service answers any more (also when none ran).
//
// IndexRestartSrv stops the service, waits until its command socket no longer
// answers (at most ServiceStopWaitMs(), CommandWait.h), starts it and waits until
// the new one answers (as long again). True only when a new service answers. The
// controller calls run on a worker thread while the caller waits in a local event
// loop, so its other events keep running.
//
// Each outcome is one log line under the name "UtilGui"; a folder may come from
// another program (the HTTP interface's SyncIndex), so it is logged as
// ClientTextForLog shows it (blanks and brackets unchanged).
#pragma once

#include <QString>
#include <QStringList>

namespace UtilGui {

bool IndexStopSrv();
bool IndexRestartSrv();
bool IndexSyncAll(bool startService);
bool IndexSyncFiles(const QStringList& files, bool startService);
bool IndexSyncPath(const QString& path, bool startService);
// Tells the service to read its schedule setting again.
bool IndexSyncSchedule(bool startService);

}  // namespace UtilGui
