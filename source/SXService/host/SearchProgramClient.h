// The indexer's view of the running search program, over the client of that
// program's local JSON-RPC service: one connection, made by Connect and used for
// one call, then dropped with this object. The thread that makes it uses it (the
// calls wait in a nested event loop of that thread; see CRpcClientSxGui).
#pragma once

#include "client/RpcClientSxGui.h"
#include "indexer/IndexerPeers.h"

class CSearchProgramClient : public ISearchProgramClient {
public:
    bool Connect() override;
    bool ShowMessageBox(int nLangId, const QStringList& qslArg) override;
    bool TryMergeIdx(const QString& qstrIndex) override;
    bool FinishMergeIdx(const QString& qstrIndex) override;

private:
    CRpcClientSxGui m_client;
};
