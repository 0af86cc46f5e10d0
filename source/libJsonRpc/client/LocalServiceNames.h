// Names and waits of the programs' local JSON-RPC services, kept in one place so
// that a service and its clients meet on the same socket file in the data root's
// "rpc" folder. The service names are also the registry names that prefix every
// method ("SXRpcServer.Indexer.SyncIndex").
//
// Test seams, read once per process from the environment (unset or invalid: the
// defaults below):
//   SX_RPC_INDEXER_SOCKET   socket file name of the index service
//   SX_RPC_GUI_SOCKET       socket file name of the search program's service
//   SX_RPC_INDEXER_WAIT_MS  answer wait of every call to the index service
//   SX_RPC_GUI_WAIT_MS      answer wait of every hand-over to a running search program
// A socket name must be a plain file name (no separator, not "." or "..").
// Any thread.
#pragma once

#include <QString>

inline constexpr char kIndexerServiceName[] = "SXRpcServer.Indexer";
inline constexpr char kGuiServiceName[] = "SXRpcServer.GUI";

// How long a client waits for a local connection to be accepted.
inline constexpr int kLocalConnectWaitMs = 30000;
// The index service answers within its socket's default request time-out.
inline constexpr int kIndexerCallWaitMs = 30000;
// A running search program shows itself or takes a folder quickly; a search may
// take longer before it answers.
inline constexpr int kGuiShortWaitMs = 5000;
inline constexpr int kGuiSearchWaitMs = 10000;

// The socket file of the index service / of the search program's service.
QString IndexerSocketPath();
QString GuiSocketPath();

// kIndexerCallWaitMs, or the test override.
int IndexerCallWaitMs();
// defaultMs (kGuiShortWaitMs or kGuiSearchWaitMs), or the test override.
int GuiAnswerWaitMs(int defaultMs);
