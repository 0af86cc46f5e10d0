// The change listener; see ChangeListener.h.
#include "indexer/ChangeListener.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <climits>

#include "indexer/ChangeHandler.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// The batch waits for this long without actions before it is handed over.
constexpr qint64 kQuietMs = 3000;

// A positive SX_... milliseconds override, or 0 (read once by each caller).
qint64 EnvMs(const char* name) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}

qint64 CommitOverrideMs() {
    static const qint64 value = EnvMs("SX_CHANGE_COMMIT_MS");
    return value;
}

qint64 QuietMs() {
    static const qint64 value = EnvMs("SX_CHANGE_QUIET_MS");
    return value > 0 ? value : kQuietMs;
}

bool IsIgnoredComponent(const QString& component) {
    static const QStringList kIgnored{"tmp", "temp", "cache", ".cache"};
    // Matches a whole folder name in any case: "Cache" is ignored, "cached" is not.
    return kIgnored.contains(component, Qt::CaseInsensitive);
}

bool HasIgnoredExtension(const QString& name) {
    static const QStringList kIgnored{"log", "db", "tmp", "temp", "dmp", "dump"};
    const int dot = name.lastIndexOf('.');
    // Only the last extension counts, so "a.log.txt" is kept; dot > 0 means that a name such as
    // ".log" has no extension here.
    return dot > 0 && kIgnored.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

}  // namespace

bool IsIgnoredFileName(const QString& name) {
    if (name.startsWith('~') || name.endsWith('~')) {
        return true;
    }
    // Compared as plain endings because the last three follow no dot of their own, as in
    // "data.sqlite-wal", where the extension check would see "sqlite-wal".
    static const char* const kEndings[] = {".tmp", ".temp", ".lock", "-shm", "-wal", "-journal"};
    for (const char* ending : kEndings) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool IsIgnoredChangePath(const QString& path) {
    if (path.startsWith(QLatin1String("/tmp/"), Qt::CaseInsensitive)) {
        return true;
    }
    // The parts refer into path without copying, so they are valid only as long as path is.
    const QVector<QStringRef> parts = path.splitRef('/', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return false;
    }
    // A folder's own name ends the path too (it is reported with a trailing "/").
    const QString name = path.endsWith('/') ? QString() : parts.last().toString();
    if (IsIgnoredFileName(name) || HasIgnoredExtension(name)) {
        return true;
    }
    // For "/home/u/cache/" all three parts are checked as folders and the path is ignored; for
    // "/home/u/cache" the last part is taken as a file name and only the first two are.
    const int folders = name.isEmpty() ? parts.size() : parts.size() - 1;
    for (int i = 0; i < folders; ++i) {
        if (IsIgnoredComponent(parts.at(i).toString())) {
            return true;
        }
    }
    return false;
}

CChangeListener::CChangeListener() : QObject(nullptr), m_pTimer(new QTimer()) {
    connect(m_pTimer, &QTimer::timeout, this, &CChangeListener::onCommit);
    ResetCommitTimer();
}

CChangeListener::~CChangeListener() {
    delete m_pTimer;
}

void CChangeListener::SetWatcher(IChangeHandler* watcher) {
    m_pWatcher = watcher;
}

// Only records the change; the handler is called later from onCommit. dir and name are joined as
// they come, so dir has to end with its separator.
void CChangeListener::OnFileChange(qint64, const QString& dir, const QString& name,
                                   FW::FileAction action) {
    const QString path = dir + name;
    if (IsIgnoredChangePath(path)) {
        return;
    }
    if (action != FW::Added && action != FW::Removed && action != FW::Modified) {
        return;
    }
    QMutexLocker lock(&m_mtxChanges);
    // One entry per path, and the latest action wins: a file added and then removed within one
    // batch is reported only as removed.
    m_mapActions[path] = action;
    m_tLastChange = QDateTime::currentMSecsSinceEpoch();
}

// Sets the interval at which onCommit runs; the timer repeats with it until this is called again.
void CChangeListener::ResetCommitTimer() {
    // bounded(61) gives 0 to 60, so the interval is 60 to 120 seconds. The setting can only
    // lengthen it: 300 gives 300 seconds, while 30 leaves the random value.
    qint64 seconds = 60 + QRandomGenerator::global()->bounded(61);
    QString value;
    if (GetSettingValue(QString::fromLatin1(kSettingCommitInterval), value)) {
        seconds = qMax(seconds, value.trimmed().toLongLong());  // not a number reads 0
    }
    const qint64 ms = CommitOverrideMs() > 0 ? CommitOverrideMs() : seconds * 1000;
    m_pTimer->stop();
    // QTimer takes an int, so a longer interval is cut to INT_MAX milliseconds instead of wrapping
    // to a negative one.
    m_pTimer->start(static_cast<int>(qMin<qint64>(ms, INT_MAX)));
}

QMap<QString, int> CChangeListener::TakeDueBatch() {
    QMap<QString, int> batch;
    if (!m_mtxChanges.tryLock()) {
        return batch;  // the watcher is recording: next tick
    }
    if (!m_mapActions.isEmpty()) {
        const bool quiet = QDateTime::currentMSecsSinceEpoch() - m_tLastChange >= QuietMs();
        // The tick counter rises only while changes are pending and still arriving, so a steady
        // stream of changes cannot hold a batch back for ever.
        if (quiet || ++m_nDeferredTicks >= kMaxDeferredTicks) {
            // The swap empties the pending map without copying it, which keeps the lock short.
            batch.swap(m_mapActions);
            m_nDeferredTicks = 0;
        }
    }
    m_mtxChanges.unlock();
    return batch;
}

void CChangeListener::onCommit() {
    const QMap<QString, int> batch = TakeDueBatch();
    if (m_pWatcher == nullptr) {
        return;
    }
    // Runs without the mutex, so a slow handler does not block OnFileChange. The order is by path,
    // not by time: "/a" comes before "/a/b" whichever changed first.
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
        switch (it.value()) {
            case FW::Added:
                m_pWatcher->OnFileAdded(it.key());
                break;
            case FW::Removed:
                m_pWatcher->OnFileRemoved(it.key());
                break;
            // Only FW::Modified gets here, as OnFileChange records no action but the three.
            default:
                m_pWatcher->OnFileModified(it.key());
                break;
        }
    }
}
