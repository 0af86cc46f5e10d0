// The search manager's libraries by id, and one remote-search client per remote
// address. Rebuilt whole from the library file's records; the drive groups hold
// the drive indexes loaded at that time (an index loaded later joins at the next
// rebuild). Remote clients are only added: a client stays for the map's life,
// also after its library went, and one address shares one client.
//
// Threads: any. One mutex guards both maps; nothing is called on a client or a
// drive index with it held (callers keep their own shared references).
#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <functional>
#include <mutex>

#include "front/DriveIndexMap.h"
#include "front/LibraryEntry.h"

class CRemoteSearch;

class CLibraryMap {
public:
    using PathDevice = std::function<QString(const QString& path)>;

    // Replaces every entry with the records (a later id replaces an earlier one),
    // grouping local folders by the device pathDevice gives, then makes the
    // clients of remote addresses that have none.
    void Load(const QList<LibraryInfo>& records, const CDriveIndexMap::Map& drives,
              const PathDevice& pathDevice);
    void CreateRemoteClients();
    QSharedPointer<CRemoteSearch> GetRemoteSearch(const QString& address);

    bool GetLibraries(QList<LibraryInfo>& list);
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info);
    bool IsRemoteLibrary(uint libraryId);
    bool GetLibraryAddress(uint libraryId, QString& address);
    bool GetLibraryAddressAndHash(uint libraryId, QString& address, quint64& passwordHash);
    // True only for a shared local library whose password (not empty) has the hash.
    bool CheckLibraryPassword(uint libraryId, const quint64& passwordHash);
    // False when the library is unknown; drives receives its drive groups.
    bool GetDrives(uint libraryId, QList<LibraryDrive>& drives);

private:
    static LibraryEntry MakeEntry(const LibraryInfo& info, const CDriveIndexMap::Map& drives,
                                  const PathDevice& pathDevice);

    std::mutex m_mutexLibrary;
    QMap<uint, LibraryEntry> m_mapLibrary;
    QMap<QString, QSharedPointer<CRemoteSearch>> m_mapRemote;
};
