// The index service's real peers of the indexer (see ServicePeers.h).
#include "host/ServicePeers.h"

#include "host/SearchProgramClient.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"

IndexerPeers MakeServicePeers() {
    IndexerPeers peers;
    peers.makeSearchProgramClient = []() -> std::unique_ptr<ISearchProgramClient> {
        return std::make_unique<CSearchProgramClient>();
    };
    peers.stopService = []() { return QtServiceController(IndexServiceName()).stop(); };
    return peers;
}
