// The fake remote-search back end; see the header.
#include "FakeBackEnd.h"

#include <time.h>

#include "front/Hash64.h"

namespace sxtest {

namespace {

// Plays a remote-search back end without any index. SearchLibrary starts two threads that each
// deliver as many rows as the pattern says, one every 20 ms, or rows without end if the pattern is
// no number. It keeps a stop flag under the callback's search number; RunDrive polls that flag,
// and CancelSearch or the destructor sets it. The mutex guards the flags, the lookup counts and
// the cancel times, and the drive threads report without holding it.
double Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

FakeBackEnd::~FakeBackEnd() {
    {
        QMutexLocker lock(&m_mutex);
        for (const auto& stop : qAsConst(m_stops)) {
            *stop = true;
        }
    }
    // Joined only after every flag is set: a drive without a row limit would otherwise never
    // return.
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool FakeBackEnd::CheckLibraryPassword(uint libraryId, quint64 passwordHash) {
    return libraryId == kLibrary && passwordHash == Hash64(kPassword);
}

bool FakeBackEnd::GetLibraryInfo(uint libraryId, LibraryInfo& info) {
    if (libraryId != kLibrary) {
        return false;
    }
    info.id = kLibrary;
    info.title = "Fake";
    info.share = true;
    info.folders = QStringList{"/fake"};
    return true;
}

void FakeBackEnd::SearchLibrary(uint, const QString& pattern, const QString&, const QString&, int,
                                bool, ISearchCallBack* callback) {
    bool counted = false;
    const int rows = pattern.toInt(&counted);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        QMutexLocker lock(&m_mutex);
        m_stops.insert(callback->GetSearchId(), stop);
    }
    // Announced before a thread exists, so no row or end can arrive ahead of the number of
    // searches.
    callback->OnIndexSearchesStarted(2);
    QMutexLocker lock(&m_mutex);
    for (int drive = 0; drive < 2; ++drive) {
        // Each thread shares ownership of the flag, and -1 rows means no limit.
        m_threads.emplace_back(
            [this, callback, rows = counted ? rows : -1, stop] { RunDrive(callback, rows, stop); });
    }
}

void FakeBackEnd::RunDrive(ISearchCallBack* callback, int rows,
                           std::shared_ptr<std::atomic<bool>> stop) {
    ++m_runningDrives;
    for (int row = 0; rows < 0 || row < rows; ++row) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (*stop) {
            --m_runningDrives;
            return;
        }
        // Both drives count from 1000, so pattern "3" delivers six rows with three distinct ids.
        callback->OnResultRows({CSearchHit{1000 + row, 1.0, 0}});
    }
    // Looks again, since a stop may come after the last row. A stopped drive reports neither count
    // nor end.
    if (!*stop) {
        callback->OnRowCount(rows);
        callback->OnIndexSearchFinished();
    }
    --m_runningDrives;
}

void FakeBackEnd::CancelSearch(qint64 searchId) {
    QMutexLocker lock(&m_mutex);
    const auto stop = m_stops.value(searchId);
    // An unknown search gives a null flag, and a repeated cancel records no second time. Flags
    // stay in the map, so cancelling a search that has already finished is still recorded.
    if (stop && !*stop) {
        *stop = true;
        m_cancelTimes.push_back(Monotonic());
    }
}

bool FakeBackEnd::GetFilePath(qint64 fileId, QString& path) {
    path = QString("/fake/%1.txt").arg(fileId);
    return true;
}

bool FakeBackEnd::GetFileInfo(qint64 fileId, SearchFileInfo& info) {
    {
        QMutexLocker lock(&m_mutex);
        ++m_infoLookups[fileId];
    }
    info.path = QString("/fake/%1.txt").arg(fileId);
    info.modifyTime = kModifyTime;
    return true;
}

bool FakeBackEnd::GetFileText(qint64 fileId, QString& text) {
    text = QString("text of %1").arg(fileId);
    return true;
}

bool FakeBackEnd::GetSnippet(qint64, const QString&, int, QString&) {
    return false;
}

int FakeBackEnd::InfoLookups(qint64 fileId) {
    QMutexLocker lock(&m_mutex);
    // An id that was never looked up gives 0 and adds no entry.
    return m_infoLookups.value(fileId);
}

// Returns a copy, in seconds of the monotonic clock; compare it only with times from that clock.
std::vector<double> FakeBackEnd::CancelTimes() {
    QMutexLocker lock(&m_mutex);
    return m_cancelTimes;
}

}  // namespace sxtest
