// A remote-search back end for the server's bounds tests and the client's tests:
// one shared library (id kLibrary, password kPassword, folder "/fake") whose
// search runs two "drive" threads that deliver one hit every 20 ms until
// cancelled, or, when the pattern is a number, that many hits each and then
// their ends. Every file it knows was modified at kModifyTime. It records when each search id was
// cancelled and counts the file record lookups per id.
#pragma once

#include <QHash>
#include <QMutex>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "grpc/RemoteSearchBackEnd.h"

namespace sxtest {

class FakeBackEnd : public IRemoteSearchBackEnd {
public:
    static constexpr uint kLibrary = 1;
    static constexpr const char* kPassword = "pw";
    // After 2038: the wire's 32 bits have the high bit set.
    static constexpr qint64 kModifyTime = 3000000000;

    ~FakeBackEnd() override;

    bool CheckLibraryPassword(uint libraryId, quint64 passwordHash) override;
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info) override;
    void SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                       const QString& exts, int searchType, bool invert,
                       ISearchCallBack* callback) override;
    void CancelSearch(qint64 searchId) override;
    bool GetFilePath(qint64 fileId, QString& path) override;
    bool GetFileInfo(qint64 fileId, SearchFileInfo& info) override;
    bool GetFileText(qint64 fileId, QString& text) override;
    bool GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                    QString& snippet) override;

    // Monotonic seconds (as Python's time.monotonic) of each cancel, in order.
    std::vector<double> CancelTimes();
    int RunningDrives() const { return m_runningDrives; }
    int InfoLookups(qint64 fileId);

private:
    void RunDrive(ISearchCallBack* callback, int rows, std::shared_ptr<std::atomic<bool>> stop);

    QMutex m_mutex;
    QHash<qint64, std::shared_ptr<std::atomic<bool>>> m_stops;
    std::vector<double> m_cancelTimes;
    QHash<qint64, int> m_infoLookups;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_runningDrives{0};
};

}  // namespace sxtest
