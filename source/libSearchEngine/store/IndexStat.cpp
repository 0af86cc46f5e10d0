// Opening, creating and mapping the per-user status blocks (see IndexStat.h).
#include "store/IndexStat.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "log/Logger.h"

namespace {

// Gives a handle a block of words that is either mapped from a shared object or, when any step of
// that fails, held in a private zeroed buffer. The constructor fixes name and size by kind before
// Open runs, because every later step uses them. Open first tries the existing object, then
// exclusive creation, then the buffer. The descriptor carries state between these steps: one left
// open by a rejected object stops creation.
constexpr mode_t kBlockMode = 0600;
constexpr size_t kNameCapacity = 256;

struct KindInfo {
    const char* prefix;
    size_t size;
};

KindInfo InfoOf(int kind) {
    switch (kind) {
        case IndexStatKindIndex:
            return {"SX_SMT_INDEX", 4096};
        case IndexStatKindNdiHelper:
            return {"SX_SMT_NDIHELPER", 524288};
        default:
            return {"SX_SMT_CMN", 32768};
    }
}

// The account name of the real user, or the uid in decimal when it has none.
QByteArray LookUpUser() {
    const uid_t uid = getuid();
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, so 16384 bytes are used then.
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        // The name points into the local buffer, so it is copied into the QByteArray before that
        // buffer goes away.
        return QByteArray(found->pw_name);
    }
    return QByteArray::number(static_cast<qulonglong>(uid));
}

const QByteArray& UserPart() {
    static const QByteArray user = LookUpUser();
    return user;
}

// SX_INDEX_STAT_NAME, read once; ignored unless it is a usable object name.
const QByteArray& NameOverride() {
    static const QByteArray name = [] {
        const QByteArray value = qgetenv("SX_INDEX_STAT_NAME");
        // The length must stay below 256 so that the name and its terminator fit m_szName: 255
        // bytes pass, 256 are ignored.
        const bool usable = !value.isEmpty() && !value.contains('/') &&
                            static_cast<size_t>(value.size()) < kNameCapacity;
        return usable ? value : QByteArray();
    }();
    return name;
}

// Falling back is routine for a racing first access; say it once per process.
void LogFallbackOnce(const char* name, const char* why) {
    static std::atomic<bool> logged{false};
    // exchange lets just one thread see false. The flag is shared by all names and reasons, so
    // only the first fallback is logged.
    if (!logged.exchange(true)) {
        SX_LOG(QStringLiteral("Index status block %1 %2, using a private block.")
                   .arg(QString::fromUtf8(name), QString::fromUtf8(why)));
    }
}

}  // namespace

CIndexStat::CIndexStat(int kind) : m_nKind(kind), m_nSize(BlockSize(kind)) {
    const QByteArray name = BlockName(kind);
    std::strncpy(m_szName, name.constData(), sizeof(m_szName) - 1);
    Open();
}

CIndexStat::~CIndexStat() {
    Close();
}

QByteArray CIndexStat::BlockName(int kind) {
    if (kind == IndexStatKindIndex && !NameOverride().isEmpty()) {
        return NameOverride();
    }
    return QByteArray(InfoOf(kind).prefix) + '.' + UserPart();
}

size_t CIndexStat::BlockSize(int kind) {
    return InfoOf(kind).size;
}

bool CIndexStat::Open() {
    Close();
    const bool shared = OpenExisting() || CreateNew();
    if (!shared) {
        UsePrivateBuffer();
    }
    return shared;
}

// Uses an existing object only when it is ours and large enough. Returns false
// also when none exists, so that the caller creates it.
bool CIndexStat::OpenExisting() {
    m_nFd = shm_open(m_szName, O_RDWR | O_NOFOLLOW | O_CLOEXEC, kBlockMode);
    if (m_nFd < 0) {
        return false;
    }
    struct stat info = {};
    // Ownership is checked against the effective uid, although the default name is built from the
    // real one.
    if (fstat(m_nFd, &info) != 0 || info.st_uid != geteuid() || !S_ISREG(info.st_mode)) {
        LogFallbackOnce(m_szName, "is not ours");
    } else if (info.st_size < static_cast<off_t>(m_nSize)) {
        LogFallbackOnce(m_szName, "is shorter than its layout");
    } else {
        // shm_open applies its mode only when it creates, so an existing object's permissions are
        // reset here.
        fchmod(m_nFd, kBlockMode);
        return MapShared();
    }
    // Exists but unusable: keep the descriptor so that no create is tried.
    return false;
}

bool CIndexStat::CreateNew() {
    if (m_nFd >= 0) {
        return false;
    }
    // With O_EXCL, losing a creation race fails here and leads to the private buffer, so the
    // memset below cannot wipe a block another process has already filled.
    m_nFd = shm_open(m_szName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kBlockMode);
    if (m_nFd < 0) {
        LogFallbackOnce(m_szName, "can be neither opened nor created");
        return false;
    }
    fchmod(m_nFd, kBlockMode);
    // A new object has length 0 and must be sized before it is mapped. A process opening it before
    // this call finds it too short and falls back.
    if (ftruncate(m_nFd, static_cast<off_t>(m_nSize)) != 0) {
        shm_unlink(m_szName);  // ours and empty: leave no short object behind
        LogFallbackOnce(m_szName, "cannot be sized");
        return false;
    }
    if (!MapShared()) {
        return false;
    }
    std::memset(m_pData, 0, m_nSize);
    // Zero is neither state value, so idle must be written explicitly; otherwise
    // CanStartManualUpdate would refuse while the service runs.
    if (m_nKind == IndexStatKindIndex) {
        IndexStatBlock* block = Block();
        block->nState = IndexStatDone;
        block->nRenewState = IndexStatDone;
    }
    return true;
}

bool CIndexStat::MapShared() {
    void* data = mmap(nullptr, m_nSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_nFd, 0);
    if (data == MAP_FAILED) {
        LogFallbackOnce(m_szName, "cannot be mapped");
        return false;
    }
    m_pData = data;
    m_bMapped = true;
    return true;
}

void CIndexStat::UsePrivateBuffer() {
    m_pPrivate.reset(new char[m_nSize]());
    m_pData = m_pPrivate.get();
    m_bMapped = false;
}

qint32* CIndexStat::Data(bool clear) {
    if (m_pData == nullptr) {
        UsePrivateBuffer();
    }
    if (clear) {
        // On a mapped block this clears the words for every process sharing it, and leaves the
        // kind-0 states at 0, not IndexStatDone.
        std::memset(m_pData, 0, m_nSize);
    }
    return static_cast<qint32*>(m_pData);
}

void CIndexStat::Close() {
    // Only a mapping may go to munmap; the private buffer is freed by its unique_ptr. The resets
    // make a second Close harmless.
    if (m_bMapped) {
        munmap(m_pData, m_nSize);
    }
    m_pPrivate.reset();
    m_pData = nullptr;
    m_bMapped = false;
    if (m_nFd >= 0) {
        close(m_nFd);
        m_nFd = -1;
    }
}

bool CanStartManualUpdate(bool serviceRunning, const IndexStatBlock& block) {
    return !serviceRunning || block.nRenewState == IndexStatDone;
}
