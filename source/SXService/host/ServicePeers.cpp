// The index service's real peers of the indexer (see ServicePeers.h).
#include "host/ServicePeers.h"

#include "framework/QtServiceBase.h"
#include "host/SearchProgramClient.h"
#include "host/ServiceFootprint.h"

IndexerPeers MakeServicePeers() {
    IndexerPeers peers;
    peers.makeSearchProgramClient = []() -> std::unique_ptr<ISearchProgramClient> {
        return std::make_unique<CSearchProgramClient>();
    };
    // Asking over the command socket would make the status thread wait for the
    // main thread, whose stop joins that very thread; and the foreground run has
    // no command socket at all.
    peers.stopService = [] { QtServiceBase::requestStop(); };
    peers.findGoneFile = [] { return CServiceFootprint::FindGone(); };
    return peers;
}
