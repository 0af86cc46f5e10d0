// What the indexer asks of the programs around it: the running search program
// (through its local JSON-RPC service: whether it is reachable, show a message,
// release and take back an index) and the index service's own controller (stop
// the service). The service installs the real clients; tests install fakes.
// A factory makes one short-lived client per use, on the calling thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One connection to the search program's service, made, used once and dropped.
class ISearchProgramClient {
public:
    virtual ~ISearchProgramClient() = default;
    // Whether the search program's service could be reached.
    virtual bool Connect() = 0;
    virtual bool ShowMessageBox(int nLangId, const QStringList& qslArg) = 0;
    virtual bool TryMergeIdx(const QString& qstrIndex) = 0;
    virtual bool FinishMergeIdx(const QString& qstrIndex) = 0;
};

struct IndexerPeers {
    // Null, or returning null: no search program can be reached.
    std::function<std::unique_ptr<ISearchProgramClient>()> makeSearchProgramClient;
    // Asks the index service to stop itself (its controller's "terminate"); true
    // when the service answered. Null: nothing to stop.
    std::function<bool()> stopService;
};
