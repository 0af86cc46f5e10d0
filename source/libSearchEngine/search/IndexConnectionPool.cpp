// Idle read connections of one volume's index; see IndexConnectionPool.h.
#include "search/IndexConnectionPool.h"

#include <sys/stat.h>
#include <QMutexLocker>

#include "log/Logger.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IndexFormat.h"

namespace {

// The index file's identity now; false when it cannot be read.
bool FileIdentity(const QString& indexFile, ino_t& inode, dev_t& device) {
    // Inode numbers are unique only within one device, so it takes both values to recognise the
    // file.
    struct stat info {};
    if (::stat(indexFile.toUtf8().constData(), &info) != 0) {
        return false;
    }
    inode = info.st_ino;
    device = info.st_dev;
    return true;
}

}  // namespace

// Data versions read on two different connections cannot be compared, so the generation counts
// too: TakeAllIdle gives up the watch connection and raises the generation in one step.
bool CIndexConnectionPool::Mark::operator==(const Mark& other) const {
    return generation == other.generation && inode == other.inode && device == other.device &&
           dataVersion == other.dataVersion;
}

CIndexConnectionPool::CIndexConnectionPool(const QString& indexFile, int capacity)
    : indexFile(indexFile), capacity(capacity) {}

CIndexConnectionPool::~CIndexConnectionPool() = default;

CIndexConnectionPool::Lease CIndexConnectionPool::Take() {
    Lease lease;
    const bool known = FileIdentity(indexFile, lease.inode, lease.device);
    // Declared before the locker and so destroyed after it: connections moved in here close once
    // the mutex is free.
    std::vector<Lease> closing;
    QMutexLocker locker(&mutex);
    lease.generation = generation;
    if (!idle.empty() && known && idle.back().inode == lease.inode &&
        idle.back().device == lease.device) {
        lease = std::move(idle.back());
        idle.pop_back();
    } else if (!idle.empty()) {
        // The file was replaced or is gone: none of the idle ones reads it.
        TakeAllIdle(closing);
        // TakeAllIdle has just raised the generation, say from 4 to 5; Give would turn away a
        // lease still stamped 4.
        lease.generation = generation;
    }
    return lease;
}

void CIndexConnectionPool::OpenIfNeeded(Lease& lease) {
    if (lease.db) {
        return;
    }
    // Runs without the mutex, as the lease belongs to its caller alone. The inode was read
    // earlier, in Take, so if the file is replaced in between, the lease carries the old inode and
    // a later Take does not hand it out.
    lease.db = std::make_unique<CIdxSQLite3DB>();
    OpenIndexDatabase(*lease.db, indexFile, true, true);
}

void CIndexConnectionPool::Give(Lease lease, bool healthy) {
    if (!healthy || !lease.db || !lease.db->IsOpen()) {
        return;
    }
    QMutexLocker locker(&mutex);
    // With a capacity of 2 and two connections idle, 2 >= 2 holds and the third is closed.
    if (suspended || lease.generation != generation || static_cast<int>(idle.size()) >= capacity) {
        return;  // lease closes its connection as it goes, after the mutex is free
    }
    idle.push_back(std::move(lease));
}

void CIndexConnectionPool::TakeAllIdle(std::vector<Lease>& closing) {
    for (Lease& lease : idle) {
        closing.push_back(std::move(lease));
    }
    idle.clear();
    if (watch.db) {
        closing.push_back(std::move(watch));
    }
    watch = Lease();
    // Leases in use keep the old number, which is how Give recognises and refuses them later.
    ++generation;
}

void CIndexConnectionPool::Drop() {
    std::vector<Lease> closing;
    QMutexLocker locker(&mutex);
    TakeAllIdle(closing);
}

void CIndexConnectionPool::Suspend() {
    std::vector<Lease> closing;
    QMutexLocker locker(&mutex);
    suspended = true;
    TakeAllIdle(closing);
}

// Leases handed out before Suspend stay refused after this, because their generation is still the
// older one.
void CIndexConnectionPool::Resume() {
    QMutexLocker locker(&mutex);
    suspended = false;
}

int CIndexConnectionPool::IdleCount() {
    QMutexLocker locker(&mutex);
    return static_cast<int>(idle.size());
}

bool CIndexConnectionPool::ReadMark(Mark& mark) {
    Lease now;
    if (!FileIdentity(indexFile, now.inode, now.device)) {
        return false;
    }
    std::vector<Lease> closing;
    // Held while the watch is opened and read, so two callers never use that one connection at
    // once.
    QMutexLocker locker(&mutex);
    if (suspended) {
        return false;
    }
    now.generation = generation;
    try {
        mark = {generation, now.inode, now.device, WatchDataVersion(now, closing)};
        return true;
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(QStringLiteral("Unable to read the state of index file %1: %2.")
                   .arg(indexFile)
                   .arg(e.Code()));
    }
    // The next call then opens a new watch. If the opening itself failed, watch is already empty
    // and moving it does no harm.
    closing.push_back(std::move(watch));
    watch = Lease();
    return false;
}

qint64 CIndexConnectionPool::WatchDataVersion(const Lease& now, std::vector<Lease>& closing) {
    if (watch.db && (watch.generation != now.generation || watch.inode != now.inode ||
                     watch.device != now.device)) {
        closing.push_back(std::move(watch));
        watch = Lease();
    }
    if (!watch.db) {
        auto db = std::make_unique<CIdxSQLite3DB>();
        OpenIndexDatabase(*db, indexFile, true, false);
        // Stored only once the opening has succeeded; an exception before this leaves watch.db
        // null.
        watch = {std::move(db), now.generation, now.inode, now.device};
    }
    CIdxSQLite3Query version = watch.db->Query("PRAGMA data_version");
    return version.IsDone() ? 0 : version.Int64Value(0);
}
