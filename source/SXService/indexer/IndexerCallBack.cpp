// The index store's questions to the search program (IIndexCallBack), answered
// through a short-lived client of the search program's local service made by the
// peers' factory for each call; no factory, or no client, means no search program
// is reachable. Any thread; a call blocks while its client connects and waits.
//
// A merge may replace an index file, so TryMergeIdx agrees only when the search
// program answered yes or runs not at all; a program that is reached but gives no
// valid answer counts as holding the index (a damaged file is replaced all the
// same, and FinishMergeIdx then tells it to read the new one).
#include <memory>

#include "indexer/Indexer.h"

namespace {

// A connected client, or null when no search program can be reached.
std::unique_ptr<ISearchProgramClient> ConnectSearchProgram(const IndexerPeers& peers) {
    if (!peers.makeSearchProgramClient) {
        return nullptr;
    }
    std::unique_ptr<ISearchProgramClient> client = peers.makeSearchProgramClient();
    if (!client || !client->Connect()) {
        return nullptr;
    }
    return client;
}

}  // namespace

bool CIndexer::IsGuiReady() {
    return ConnectSearchProgram(m_peers) != nullptr;
}

bool CIndexer::TryMergeIdx(const QString& index) {
    const std::unique_ptr<ISearchProgramClient> client = ConnectSearchProgram(m_peers);
    if (!client) {
        return true;
    }
    return client->TryMergeIdx(index);
}

bool CIndexer::FinishMergeIdx(const QString& index) {
    const std::unique_ptr<ISearchProgramClient> client = ConnectSearchProgram(m_peers);
    if (client) {
        client->FinishMergeIdx(index);
    }
    return true;
}
