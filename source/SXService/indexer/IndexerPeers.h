// What the indexer asks of the programs around it: the running search program
// (through its local JSON-RPC service: whether it is reachable, show a message,
// release and take back an index) and the index service itself (stop it; whether
// its own files are still in place). The service installs the real ones; tests
// install fakes.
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
    // Asks the index service to stop itself: the pipeline (this indexer included),
    // then the process. Returns at once, the stop runs on the service's main
    // thread. Null: nothing to stop.
    std::function<void()> stopService;
    // The first of the service's own files (its data root, instance lock and
    // sockets) that is gone or is another file now than when the service started;
    // empty while every one is in place. Null: nothing is checked.
    std::function<QString()> findGoneFile;
};
