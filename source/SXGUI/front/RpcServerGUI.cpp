// The search program's local JSON-RPC service (see RpcServerGUI.h).
#include "RpcServerGUI.h"

#include <QFileInfo>
#include <QTimer>

#include "GuiRpcWindow.h"
#include "LocalPeer.h"
#include "client/LocalServiceNames.h"
#include "front/SearchMgr.h"
#include "log/Logger.h"

// The lambdas hold the bare manager pointer and run on each merge request, which is why the
// manager has to outlive the service.
CRpcServerGUI::MergeHandshake CRpcServerGUI::ManagerHandshake(CSearchMgr* manager) {
    MergeHandshake merge;
    merge.tryMerge = [manager](const QString& drive) { return manager->TryMergeIdx(drive); };
    merge.finishMerge = [manager](const QString& drive) { return manager->FinishMergeIdx(drive); };
    return merge;
}

// The window must not be null: the slots call it without a test. Either function of merge may be
// empty.
CRpcServerGUI::CRpcServerGUI(IGuiRpcWindow* window, MergeHandshake merge, QObject* parent)
    : QJsonRpcService(parent), m_window(window), m_merge(std::move(merge)) {}

CRpcServerGUI::~CRpcServerGUI() {
    // The server would delete a parentless service it still holds.
    Stop();
}

// Whether it was serving is read first, since closing the server ends the listening state that the
// return value reports.
bool CRpcServerGUI::Stop() {
    const bool serving = m_server.isListening();
    m_server.removeService(this);
    m_server.close();
    return serving;
}

bool CRpcServerGUI::Start() {
    const QString path = GuiSocketPath();  // makes the data root's 0700 "rpc" folder
    // Registered before listening, so that the first client to connect already finds the service;
    // a failed listen takes it out again.
    m_server.addService(this);
    if (m_server.listenUserOnly(path)) {
        return true;
    }
    m_server.removeService(this);
    // A socket file that nobody answers on is a leftover that could not be replaced. If a live
    // server holds the name, or no file exists, the server's own error text is logged instead.
    const bool staleLeft = QFileInfo::exists(path) && !IsLocalServerAlive(path);
    if (staleLeft) {
        SX_LOG(QStringLiteral("Couldn't delete temporary service."));
    } else {
        SX_LOG(
            QStringLiteral("Could not start RPC local server : %1.").arg(m_server.errorString()));
    }
    return false;
}

bool CRpcServerGUI::SetDir(QString qstrPath) {
    return m_window->SearchInFolder(qstrPath);
}

bool CRpcServerGUI::Search(QString qstrKey, QString qstrPath, QString qstrName, QString qstrExts,
                           int nSearchType) {
    return m_window->SearchWithOptions(qstrKey, qstrPath, qstrName, qstrExts, nSearchType);
}

bool CRpcServerGUI::ShowSerlix() {
    return m_window->ShowWindow();
}

bool CRpcServerGUI::ShowMessageBox(int nLangId, QStringList qslArg) {
    IGuiRpcWindow* window = m_window;
    // The service is the timer's context object, so a box still pending when the service is
    // destroyed is dropped. The arguments are copied because the slot has returned by then.
    QTimer::singleShot(0, this,
                       [window, nLangId, qslArg] { window->ShowMessageBox(nLangId, qslArg); });
    return true;
}

bool CRpcServerGUI::TryMergeIdx(QString qstrIndex) {
    // Tested first because calling an empty std::function throws.
    return m_merge.tryMerge ? m_merge.tryMerge(qstrIndex) : true;
}

bool CRpcServerGUI::FinishMergeIdx(QString qstrIndex) {
    return m_merge.finishMerge ? m_merge.finishMerge(qstrIndex) : true;
}
