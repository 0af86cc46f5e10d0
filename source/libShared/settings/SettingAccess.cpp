// The process-wide store and its free functions; see the header for the contract.
#include "settings/SettingAccess.h"

#include <atomic>
#include <mutex>

#include "core/AppPath.h"
#include "settings/CrossProcessLock.h"
#include "settings/SettingMgr.h"
#include "settings/SettingNames.h"

namespace {

// Guards creating and releasing the store only; the store guards itself.
std::mutex g_storeMutex;
// Changed only under g_storeMutex, but atomic so that the functions below can read it without
// taking the mutex.
std::atomic<CSettingMgr*> g_pStore{nullptr};

// The acquire pairs with the release in InitSettings, so a caller that sees the pointer also sees
// a fully constructed store. Gives null before InitSettings and after ReleaseSettings. The pointer
// does not keep the store alive: ReleaseSettings must not run while another call still uses it.
CSettingMgr* Store() {
    return g_pStore.load(std::memory_order_acquire);
}

// Runs a write or reload of the store under the settings lock.
template <class Call>
bool Locked(Call call) {
    CSettingMgr* store = Store();
    if (store == nullptr) {
        return false;
    }
    // Held until call has returned. The lock is not recursive, so call must not come back through
    // another function that uses Locked: the inner one would wait the full 30 seconds for its own
    // thread. The result of IsLocked is not consulted, so the write goes ahead after a time-out
    // too.
    CCrossProcessLock lock(SettingsLockKey());
    return call(*store);
}

}  // namespace

QString SettingsLockKey() {
    // The environment is read on the first call only, which keeps the key the same for the life of
    // the process. Programs exclude each other only if they use the same key; an empty variable
    // counts as unset.
    static const QString key = qEnvironmentVariableIsEmpty("SX_SETTINGS_LOCK_KEY")
                                   ? QString(kSettingsLockKey)
                                   : qEnvironmentVariable("SX_SETTINGS_LOCK_KEY");
    return key;
}

void InitSettings() {
    std::lock_guard<std::mutex> guard(g_storeMutex);
    if (Store() != nullptr) {
        return;
    }
    // Must come before the construction below, because the constructor used there is given no
    // path.
    CSettingMgr::SetFilePath(GetConfigPath(kSettingsFileName));
    CCrossProcessLock lock(SettingsLockKey());
    g_pStore.store(new CSettingMgr(), std::memory_order_release);
}

void ReleaseSettings() {
    std::lock_guard<std::mutex> guard(g_storeMutex);
    // The pointer is cleared before the store is deleted, so calls that start from then on find
    // null. Deleting null does nothing, so a second release is harmless, and InitSettings can then
    // create a new store.
    delete g_pStore.exchange(nullptr);
}

bool IsSettingsInited() {
    // Takes the mutex, unlike the other readers, and so waits for an InitSettings or
    // ReleaseSettings in progress to finish.
    std::lock_guard<std::mutex> guard(g_storeMutex);
    return Store() != nullptr;
}

bool ReloadSettings() {
    return Locked([](CSettingMgr& store) { return store.Reload(); });
}

// Like the other getters it does not take the settings lock, so it does not wait for a writer in
// another program. Without a store, value is left untouched.
bool GetSettingValue(const QString& name, QString& value) {
    CSettingMgr* store = Store();
    return store != nullptr && store->GetValue(name, value);
}

bool SetSettingValue(const QString& name, const QString& value) {
    return Locked([&](CSettingMgr& store) { return store.SetValue(name, value); });
}

void GetFileTypeList(QStringList& out, bool prepend, bool all) {
    // Without a store, out keeps what it held; it is not cleared here.
    if (CSettingMgr* store = Store()) {
        store->GetFileTypeList(out, prepend, all);
    }
}

int GetFileTypeStat(const QString& ext) {
    CSettingMgr* store = Store();
    // The 0 for a missing store lies outside the states 1 to 5 of the file-type table.
    return store != nullptr ? store->GetFileTypeStat(ext) : 0;
}

int GetFileTypeTotal(const QString& ext) {
    CSettingMgr* store = Store();
    return store != nullptr ? store->GetFileTypeTotal(ext) : 0;
}

QString GetFileTypeRule(const QString& ext) {
    CSettingMgr* store = Store();
    return store != nullptr ? store->GetFileTypeRule(ext) : QString();
}

bool SetFileTypeStat(const QString& ext, int stat) {
    return Locked([&](CSettingMgr& store) { return store.SetFileTypeStat(ext, stat); });
}

bool SetFileTypeTotal(const QString& ext, int total) {
    return Locked([&](CSettingMgr& store) { return store.SetFileTypeTotal(ext, total); });
}

bool SetFileTypesCounted(const QStringList& types, const QHash<QString, int>& totals, int stat) {
    // The whole batch runs under one hold of the lock, so no other program that holds the lock can
    // write between two of its types. Capturing by reference is fine, since Locked finishes the
    // call before it returns.
    return Locked(
        [&](CSettingMgr& store) { return store.SetFileTypesCounted(types, totals, stat); });
}

bool SetFileTypeRule(const QString& ext, const QString& rule) {
    return Locked([&](CSettingMgr& store) { return store.SetFileTypeRule(ext, rule); });
}

bool AreIndexRulesMissing() {
    CSettingMgr* store = Store();
    // No store counts as rules missing, so false is returned only when a store exists and says so.
    return store == nullptr || store->AreIndexRulesMissing();
}

int GetTotalFileCount() {
    CSettingMgr* store = Store();
    return store != nullptr ? store->GetTotalFileCount() : 0;
}

bool AddFileType(const QString& ext) {
    return Locked([&](CSettingMgr& store) { return store.AddFileType(ext); });
}

bool ReloadSettingsStore() {
    return Locked([](CSettingMgr& store) { return store.ReloadSettingsStore(); });
}

bool IsFitDpiEnabled() {
    QString value = "1";
    {
        // Opens a store of its own, so this works without InitSettings and leaves the shared one
        // alone. The block destroys it before the value is examined.
        CSettingMgr store(GetConfigPath(kSettingsFileName));
        store.GetValue(kSettingFitDpi, value);
    }
    bool isNumber = false;
    const uint fit = value.toUInt(&isNumber);
    // "0" gives false and "2" true; "abc" and "-1" do not convert to an unsigned number and give
    // false as well.
    return isNumber && fit != 0;
}

void GetDiscoveredExtensions(QHash<QString, bool>& out) {
    // Cleared before the store is looked up, so without one the caller gets an empty table, not
    // old entries.
    out.clear();
    if (CSettingMgr* store = Store()) {
        store->GetDiscoveredExtensions(out);
    }
}

bool SetDiscoveredExtension(const QString& ext, bool parsable) {
    return Locked([&](CSettingMgr& store) { return store.SetDiscoveredExtension(ext, parsable); });
}
