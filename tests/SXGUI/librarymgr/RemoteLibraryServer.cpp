// The remote-search server of the library manager's tests; see the header.
#include "RemoteLibraryServer.h"

#include <QRandomGenerator>
#include <chrono>

#include "front/Hash64.h"
#include "grpc/SxGrpcService.h"
#include "library/ShareLink.h"

namespace sxtest {

// Answers remote-library requests for one made-up library and lets a test stall the password check
// midway. The test thread sets m_held here, a server thread waits on it in CheckLibraryPassword,
// and m_mutex guards both that flag and the check counter. RemoteLibraryServer puts this back end
// behind a real gRPC service and must let waiting checks go before it shuts down.
void HeldBackEnd::Hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held = true;
}

void HeldBackEnd::Release() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    m_released.notify_all();
}

int HeldBackEnd::Checks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checks;
}

// Counts the check before waiting, so Checks() shows a test that a request has arrived while it is
// still held. The wait gives up m_mutex, which lets Release and Checks in; after 60 seconds the
// answer goes out even if still held.
bool HeldBackEnd::CheckLibraryPassword(uint libraryId, quint64 passwordHash) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_checks;
    m_released.wait_for(lock, std::chrono::seconds(60), [this] { return !m_held; });
    return libraryId == kLibraryId && passwordHash == Hash64(QStringLiteral("pw"));
}

bool HeldBackEnd::GetLibraryInfo(uint libraryId, LibraryInfo& info) {
    if (libraryId != kLibraryId) {
        return false;
    }
    info = LibraryInfo();
    info.id = kLibraryId;
    info.title = QStringLiteral("Team");
    info.share = true;
    info.folders = QStringList{QStringLiteral("/team")};
    return true;
}

void HeldBackEnd::SearchLibrary(uint, const QString&, const QString&, const QString&, int, bool,
                                ISearchCallBack* callback) {
    callback->OnSearchDone(9);
}

// bounded(8000) yields 0 to 7999, so ports run from 2000 to 9999. After 50 failed tries the object
// exists without a running server, which IsRunning tells the test.
RemoteLibraryServer::RemoteLibraryServer() {
    // Links carry exactly four port digits: try ports of that range until one is free.
    for (int attempt = 0; attempt < 50 && !IsRunning(); ++attempt) {
        m_port = 2000 + int(QRandomGenerator::global()->bounded(8000));
        m_service = std::make_unique<CSxGrpcService>(&m_backEnd);
        m_service->Start("0.0.0.0", QString::number(m_port));
    }
}

RemoteLibraryServer::~RemoteLibraryServer() {
    // Released first, since a check still held could keep its server thread waiting up to 60
    // seconds during shutdown.
    m_backEnd.Release();
    m_service.reset();
}

bool RemoteLibraryServer::IsRunning() const {
    return m_service != nullptr && m_service->IsRunning();
}

QString RemoteLibraryServer::Link(const QString& suffix) const {
    return ShareLink(QStringLiteral("127.0.0.1"), m_port, HeldBackEnd::kLibraryId) + suffix;
}

}  // namespace sxtest
