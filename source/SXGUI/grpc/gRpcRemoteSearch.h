// The remote-search client of one address ("host:port"): keeps one gRPC channel
// to it, runs remote library searches (one CgRpcSearchClient thread each) and
// answers the per-file questions about remote hits from caches filled by unary
// calls. CreateRemoteSearch (RemoteSearchFactory.h) makes these once Install ran.
//
// Connecting waits at most 5 s (never by polling); after a connect failed, every
// lookup answers false at once for 5 s, since the result list asks per row. A
// search connects on its own thread, so Search returns at once; an unreachable
// address ends it with OnSearchDone(8).
//
// Caches: file records (40,000 entries; a record of zeros marks a file the remote
// side does not serve), texts (64 MiB of text, counted by size), search clients
// (SearchClientCache.h). A record is found when its modification time is not 0.
//
// Threads: any; m_mutex guards the channel, the failure time and the caches and
// is never held during a network call or a wait.
#pragma once

#include <grpcpp/grpcpp.h>

#include <QCache>
#include <QMutex>
#include <chrono>
#include <memory>

#include "front/RemoteSearch.h"
#include "grpc/SearchClientCache.h"

class CgRpcRemoteSearch : public CRemoteSearch {
public:
    static constexpr int kMaxRecords = 40000;
    static constexpr int kTextBudgetBytes = 64 * 1024 * 1024;

    explicit CgRpcRemoteSearch(const QString& address);
    ~CgRpcRemoteSearch() override;

    // Makes CreateRemoteSearch hand out these clients.
    static void Install();

    bool EnsureChannel();

    void Search(uint libraryId, const QString& pattern, const QString& names, const QString& exts,
                int searchType, bool inverse, quint64 passwordHash,
                ISearchCallBack* callback) override;
    bool Registe(uint libraryId, const QString& password, QString& libraryName) override;
    bool IsInContainer(qint64 fileId) override;
    bool GetFileSize(qint64 fileId, qint64& size) override;
    bool GetFileText(qint64 fileId, QString& text) override;
    bool GetFilePath(qint64 fileId, QString& path, bool fullPath) override;
    bool GetFileInfo(qint64 fileId, SearchFileInfo& info) override;
    bool GetArchiveIndex(qint64 fileId, int& index) override;
    bool GetModifyTime(qint64 fileId, qint64& time) override;
    bool GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                    QString& snippet) override;
    bool GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                      bool fullPath) override;
    bool GetRootContainer(qint64 fileId, qint64& rootId, QString& innerPath,
                          bool fullPath) override;

private:
    std::shared_ptr<grpc::Channel> Channel();
    // The record of fileId from the cache or one GetInfo; false when none came.
    bool Record(qint64 fileId, SearchFileInfo& info);
    static bool Found(const SearchFileInfo& info) { return info.modifyTime != 0; }
    // Hands the found record of fileId to take; false when none was found.
    template <class Take>
    bool WithFound(qint64 fileId, Take take);

    const QString m_address;
    QMutex m_mutex;
    std::shared_ptr<grpc::Channel> m_channel;
    std::chrono::steady_clock::time_point m_failedUntil;
    QCache<qint64, SearchFileInfo> m_records;
    QCache<qint64, QString> m_texts;
    CSearchClientCache m_searches;
};
