// The libraries and remote clients of the search manager; see the header.
#include "front/LibraryMap.h"
#include <mutex>

#include "front/Hash64.h"
#include "front/RemoteSearch.h"
#include "front/RemoteSearchFactory.h"
#include "library/LibraryFile.h"

// Turns one record into the map's entry. The password is decrypted only to be hashed, and a remote
// library returns before the folder grouping, so its drives stay empty.
LibraryEntry CLibraryMap::MakeEntry(const LibraryInfo& info, const CDriveIndexMap::Map& drives,
                                    const PathDevice& pathDevice) {
    LibraryEntry entry;
    const QString password = UnprotectLibraryPassword(info.password);
    entry.passwordHash = Hash64(password);
    // Both a library without a password and one that fails to decrypt end up with hash 0; this
    // flag tells them apart, and CheckLibraryPassword relies on it to refuse the second.
    entry.passwordUnreadable = !info.password.isEmpty() && password.isEmpty();
    entry.info = info;
    if (info.remote) {
        entry.address = QStringLiteral("%1:%2").arg(info.ip).arg(info.port);
        return entry;
    }
    QMap<QString, QStringList> groups;  // device -> folders, in file order
    for (const QString& folder : info.folders) {
        const QString device = pathDevice(folder);
        // A folder on a device without a loaded index joins no group, though it stays listed in
        // entry.info.
        if (drives.contains(device)) {
            groups[device] << folder;
        }
    }
    // Folders a and c on one device and b on another give two drives, "a;c" and "b", ordered by
    // device name.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        entry.drives << LibraryDrive{drives.value(group.key()), group.value().join(';')};
    }
    return entry;
}

void CLibraryMap::Load(const QList<LibraryInfo>& records, const CDriveIndexMap::Map& drives,
                       const PathDevice& pathDevice) {
    QMap<uint, LibraryEntry> entries;
    for (const LibraryInfo& info : records) {
        entries.insert(info.id, MakeEntry(info, drives, pathDevice));
    }
    {
        // The entries are built before locking, so readers wait only for the swap and see either
        // the old set or the new one. The old entries are freed after the mutex is released.
        std::lock_guard<std::mutex> lock(m_mutexLibrary);
        m_mapLibrary.swap(entries);
    }
    // Must stay outside the locked block: it takes the same non-recursive mutex.
    CreateRemoteClients();
}

void CLibraryMap::CreateRemoteClients() {
    QList<LibraryEntry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutexLibrary);
        entries = m_mapLibrary.values();
    }
    for (const LibraryEntry& entry : entries) {
        // A remote library with an empty ip still has an address such as ":80", but no client is
        // made for it.
        if (!entry.info.remote || entry.info.ip.isEmpty()) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutexLibrary);
            if (m_mapRemote.contains(entry.address)) {
                continue;
            }
        }
        // Made outside the mutex: a client may take its time to set up.
        const QSharedPointer<CRemoteSearch> client = CreateRemoteSearch(entry.address);
        if (client.isNull()) {
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutexLibrary);
        // Checked again because another thread may have added the address while the mutex was
        // free. The first client stays; the surplus one is released after the lock, since it was
        // declared before it.
        if (!m_mapRemote.contains(entry.address)) {
            m_mapRemote.insert(entry.address, client);
        }
    }
}

QSharedPointer<CRemoteSearch> CLibraryMap::GetRemoteSearch(const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    // An unknown address gives a null pointer, so callers must test the result.
    return m_mapRemote.value(address);
}

bool CLibraryMap::GetLibraries(QList<LibraryInfo>& list) {
    list.clear();
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    for (const LibraryEntry& entry : qAsConst(m_mapLibrary)) {
        // Ascending id order, as the map is sorted by key.
        list << entry.info;
    }
    return !list.isEmpty();
}

bool CLibraryMap::GetLibraryInfo(uint libraryId, LibraryInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    const auto entry = m_mapLibrary.constFind(libraryId);
    if (entry == m_mapLibrary.cend()) {
        return false;
    }
    info = entry->info;
    return true;
}

bool CLibraryMap::IsRemoteLibrary(uint libraryId) {
    if (libraryId == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    const auto entry = m_mapLibrary.constFind(libraryId);
    // MakeEntry sets an address only for remote libraries, so a non-empty one marks them.
    return entry != m_mapLibrary.cend() && !entry->address.isEmpty();
}

bool CLibraryMap::GetLibraryAddress(uint libraryId, QString& address) {
    quint64 hash = 0;
    return GetLibraryAddressAndHash(libraryId, address, hash);
}

bool CLibraryMap::GetLibraryAddressAndHash(uint libraryId, QString& address,
                                           quint64& passwordHash) {
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    const auto entry = m_mapLibrary.constFind(libraryId);
    if (entry == m_mapLibrary.cend()) {
        return false;
    }
    // Both outputs are written even for a local library, which then returns false with an empty
    // address; for an unknown id they stay untouched.
    address = entry->address;
    passwordHash = entry->passwordHash;
    return !address.isEmpty();
}

bool CLibraryMap::CheckLibraryPassword(uint libraryId, const quint64& passwordHash) {
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    const auto entry = m_mapLibrary.constFind(libraryId);
    // Only a shared local library opens to another machine. One shared without a
    // password (the library manager had the user confirm that) takes the empty
    // password; one whose stored password does not decrypt takes none, 0 included.
    if (entry == m_mapLibrary.cend() || !entry->info.share || entry->info.remote ||
        entry->passwordUnreadable) {
        return false;
    }
    // Compared without an early exit, so the time tells nothing of the hash.
    return (entry->passwordHash ^ passwordHash) == 0;
}

bool CLibraryMap::GetDrives(uint libraryId, QList<LibraryDrive>& drives) {
    std::lock_guard<std::mutex> lock(m_mutexLibrary);
    const auto entry = m_mapLibrary.constFind(libraryId);
    if (entry == m_mapLibrary.cend()) {
        return false;
    }
    // The copied shared pointers keep the indexes alive even if Load replaces the entry meanwhile.
    // A known library without drives still returns true with an empty list.
    drives = entry->drives;
    return true;
}
