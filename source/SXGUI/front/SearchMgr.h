// The search program's single owner of the drive indexes, a process-wide
// singleton and a thread. Its thread body runs once after the window is shown:
// it loads one CSearch per accepted volume (IndexLoader.h) and the library list;
// its finished() signal tells the window that loading has ended. Afterwards it is
// the entry point of every search of the window and of libraries, of per-file
// questions about hits (FileLookup.h; remote libraries go to their client) and of
// library questions (LibraryMap.h). The counting of the window's search lives in
// CSearchCounter; each window search reports through a CSearchRelay of its own
// generation, so reports of a replaced search are dropped.
//
// Threads: made, started and destroyed on the main thread; run() on its own
// thread; searches, flush, close and the merge calls on the main thread; per-file
// and library questions on any thread; ISearchCallBack calls on the reporting
// threads. The drive map is a CDriveIndexMap (read through copies).
#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <mutex>

#include "core/Singleton.h"
#include "front/DriveIndexMap.h"
#include "front/FileLookup.h"
#include "front/LibraryMap.h"
#include "front/SdkBackEnd.h"
#include "front/SearchCounter.h"
#include "front/SearchFileInfo.h"
#include "library/LibraryInfo.h"
#include "search/SearchCallBack.h"

class CIndexStat;
class CMsgLoop;
class CRemoteSearch;
class CSearchRelay;
class IUiCallBack;
class QTimer;

class CSearchMgr : public QThread, public ISearchCallBack, public CSingleton<CSearchMgr> {
    Q_OBJECT

public:
    CSearchMgr();
    ~CSearchMgr() override;

    bool Start(CMsgLoop* msgLoop);
    void StartCheckTimer();

    // Searches (main thread).
    void Search(const QString& pattern, const QString& dir, const QString& names,
                const QString& exts, int searchType, bool inverse);
    void SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                       const QString& exts, int searchType, bool inverse,
                       ISearchCallBack* callback);
    int GetSearchTime();
    void Cancel(qint64 searchId);
    void CancelAll();
    // Reopens every index and forgets every cached per-file answer.
    void Flush();
    void Close();
    bool TryMergeIdx(const QString& drive);
    bool FinishMergeIdx(const QString& drive);
    bool IsIndexIdle();

    // Libraries.
    int ReadLibraryList(QList<LibraryInfo>& list);
    void LoadLibraries();
    bool GetLibraries(QList<LibraryInfo>& list);
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info);
    bool IsRemoteLibrary(uint libraryId);
    bool GetLibraryAddress(uint libraryId, QString& address);
    bool GetLibraryAddressAndHash(uint libraryId, QString& address, quint64& passwordHash);
    bool CheckLibraryPassword(uint libraryId, const quint64& passwordHash);
    bool CheckLibraryPasswordText(uint libraryId, const QString& password);

    // Per-file questions; libraryId 0 or a local library: the drive indexes.
    bool GetFilePath(const qint64& fileId, QString& path, bool fullPath, uint libraryId = 0);
    bool GetFileSize(const qint64& fileId, qint64& size, uint libraryId = 0);
    bool GetModifyTime(const qint64& fileId, qint64& time, uint libraryId = 0);
    bool GetArchiveIndex(const qint64& fileId, int& index, uint libraryId = 0);
    bool GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                      bool fullPath, uint libraryId = 0);
    bool IsInContainer(const qint64& fileId, uint libraryId = 0);
    bool GetRootContainer(const qint64& fileId, qint64& rootId, QString& path, bool fullPath,
                          uint libraryId = 0);
    bool GetFileInfo(const qint64& fileId, SearchFileInfo& info, uint libraryId = 0);
    bool GetFileText(const qint64& fileId, QString& text, uint libraryId = 0);
    bool GetSnippet(const qint64& fileId, const QString& pattern, int searchType, QString& snippet,
                    uint libraryId = 0);
    bool GetSnippetByPath(const qint64& fileId, const QString& path, const QString& pattern,
                          int searchType, QString& snippet, uint libraryId = 0);

    // Remote libraries.
    void CreateRemoteClients();
    QSharedPointer<CRemoteSearch> GetRemoteSearch(const QString& address);
    void SearchRemote(const QString& address, uint libraryId, quint64 passwordHash,
                      const QString& pattern, const QString& names, const QString& exts,
                      int searchType, bool inverse);
    // Whether the remote side accepts the library; the call runs on a worker thread
    // while the caller's thread waits in a local event loop.
    bool RegisterRemoteLibrary(const QString& address, uint libraryId, const QString& password,
                               QString& libraryName);

    // The HTTP programming interface's back ends (see SdkBackEnd.h): any thread
    // but the user-interface thread, since the engine's work is waited for in a
    // nested event loop.
    int SearchV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                 const QString& filterExt, const qint64& lastModifyBegin,
                 const qint64& lastModifyEnd);
    int GetResultV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                    const QString& filterExt, const int& limit, const int& offset, const int& order,
                    const qint64& lastModifyBegin, const qint64& lastModifyEnd);
    int GetFragmentV3(QVariantMap& data, const qint64& fileId, const QString& pattern);
    int GetFragmentAllV3(QVariantMap& data, const qint64& fileId, const QString& pattern, int mode,
                         int limit);
    // What the HTTP service (CRpcServerSDK::Start) serves.
    CSdkBackEnd& SdkBackEnd() { return m_sdk; }

    // ISearchCallBack: reports that reach the manager itself count for the
    // window's current search; index loading states become status texts.
    qint64 GetSearchId() override;
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override;
    void OnIndexSearchesStarted(int count) override;
    void OnIndexSearchFinished() override;
    void OnIndexStatus(const QString& drive, int status) override;
    void OnSearchDone(int code) override;

    // The drive indexes (the HTTP back ends and tests read them).
    CDriveIndexMap& DriveIndexes() { return m_mapSearch; }
    CSearchCounter& Counter() { return m_counter; }
    CFileLookupCache& LookupCache() { return m_lookup.Cache(); }

signals:
    void msgReloadDrive();

protected:
    void run() override;

private slots:
    void onCheckNewDB();
    void onASearchFinish();
    void onAddRow(const qint32& rowCount);

private:
    // A relay for a new window search (a new generation).
    CSearchRelay* NewWindowSearch();
    // Loads the index of device on demand; null when it cannot be opened.
    QSharedPointer<CSearch> LoadDrive(const QString& device);
    void SearchIndexes(const QList<QSharedPointer<CSearch>>& indexes, const QString& folders,
                       const QString& pattern, const QString& names, const QString& exts,
                       int searchType, bool inverse, ISearchCallBack* callback);
    // The remote client of a remote library; null for a local one (remote false).
    QSharedPointer<CRemoteSearch> RemoteOf(uint libraryId, bool& remote);
    static QString PathDevice(const QString& path);
    template <class RemoteCall, class LocalCall>
    bool Route(uint libraryId, RemoteCall remoteCall, LocalCall localCall);

    CMsgLoop* m_pMsgLoop = nullptr;
    IUiCallBack* m_pUiCallBack = nullptr;
    QString m_qstrIndexDir;
    QSharedPointer<CIndexStat> m_spIndexStat;
    QTimer* m_pTimerCheck = nullptr;
    CSearchCounter m_counter;
    CDriveIndexMap m_mapSearch;
    CFileLookup m_lookup;
    CLibraryMap m_libraries;
    CSdkBackEnd m_sdk;
    std::mutex m_mutexRelays;
    QList<QSharedPointer<CSearchRelay>> m_relays;  // guarded by m_mutexRelays
};
