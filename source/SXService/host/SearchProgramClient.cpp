// The search program's client for the indexer (see SearchProgramClient.h); the
// outcome rules of each call are CRpcClientSxGui's.
#include "host/SearchProgramClient.h"

bool CSearchProgramClient::Connect() {
    return m_client.Connect();
}

bool CSearchProgramClient::ShowMessageBox(int nLangId, const QStringList& qslArg) {
    return m_client.ShowMessageBox(nLangId, qslArg);
}

bool CSearchProgramClient::TryMergeIdx(const QString& qstrIndex) {
    return m_client.TryMergeIdx(qstrIndex);
}

bool CSearchProgramClient::FinishMergeIdx(const QString& qstrIndex) {
    return m_client.FinishMergeIdx(qstrIndex);
}
