// The real remote-search server on a free loopback port of four digits (the share
// link allows no other), over a back end that shares one library: id kLibraryId,
// title "Team", password "pw". Its password checks can be held back, so a test
// can look at a client while its registration waits. Test thread; the back end is
// called on the server's threads.
#pragma once

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "grpc/RemoteSearchBackEnd.h"

class CSxGrpcService;

namespace sxtest {

class HeldBackEnd : public IRemoteSearchBackEnd {
public:
    static constexpr uint kLibraryId = 1714738059;

    // While held, password checks wait (at most 60 s) until Release.
    void Hold();
    void Release();
    int Checks();

    bool CheckLibraryPassword(uint libraryId, quint64 passwordHash) override;
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info) override;
    void SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                       const QString& exts, int searchType, bool invert,
                       ISearchCallBack* callback) override;
    void CancelSearch(qint64) override {}
    bool GetFilePath(qint64, QString&) override { return false; }
    bool GetFileInfo(qint64, SearchFileInfo&) override { return false; }
    bool GetFileText(qint64, QString&) override { return false; }
    bool GetSnippet(qint64, const QString&, int, QString&) override { return false; }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    int m_checks = 0;
};

class RemoteLibraryServer {
public:
    RemoteLibraryServer();
    ~RemoteLibraryServer();

    bool IsRunning() const;
    int Port() const { return m_port; }
    // "serlix://lib?addr=127.0.0.1:<port>?id=<kLibraryId>", with suffix appended.
    QString Link(const QString& suffix = QString()) const;
    HeldBackEnd& BackEnd() { return m_backEnd; }

private:
    HeldBackEnd m_backEnd;
    std::unique_ptr<CSxGrpcService> m_service;
    int m_port = 0;
};

}  // namespace sxtest
