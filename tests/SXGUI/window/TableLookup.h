// Per-hit facts of the result list's tests from a table made in the test: plain
// files by full path, archive members by name inside their container (or, for the
// export, by full path). The root container of a member is its container (one
// level). Read-only once filled: the export asks from its worker thread.
#pragma once

#include <QHash>
#include <QSet>
#include <QThread>

#include "window/ResultLookup.h"

namespace sxtest {

class TableLookup : public IResultLookup {
public:
    struct Entry {
        QString path;  // full path, or the member's name inside its container
        qint64 time = 0;
        qint64 size = 0;
        qint64 containerId = 0;  // 0: on disk
        QString containerPath;
    };

    void Add(qint64 fileId, const Entry& entry) { m_entries.insert(fileId, entry); }
    void SetRemote(uint libraryId) { m_remote.insert(libraryId); }
    // Each path lookup then takes this long, as on a slow disk.
    void SetPathDelayMs(int ms) { m_pathDelayMs = ms; }

    bool GetContainer(qint64 fileId, qint64& containerId, QString& containerPath, uint) override {
        const Entry* entry = Find(fileId);
        if (!entry || entry->containerId == 0) {
            return false;
        }
        containerId = entry->containerId;
        containerPath = entry->containerPath;
        return true;
    }
    bool GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath, uint) override {
        const Entry* entry = Find(fileId);
        if (!entry || entry->containerId == 0) {
            return false;
        }
        rootId = entry->containerId;
        rootPath = entry->containerPath;
        return true;
    }
    bool GetFilePath(qint64 fileId, QString& path, bool, uint) override {
        if (m_pathDelayMs > 0) {
            QThread::msleep(m_pathDelayMs);
        }
        const Entry* entry = Find(fileId);
        return entry && (path = entry->path, true);
    }
    bool GetModifyTime(qint64 fileId, qint64& time, uint) override {
        const Entry* entry = Find(fileId);
        return entry && (time = entry->time, true);
    }
    bool GetFileSize(qint64 fileId, qint64& size, uint) override {
        const Entry* entry = Find(fileId);
        return entry && (size = entry->size, true);
    }
    bool IsRemoteLibrary(uint libraryId) override { return m_remote.contains(libraryId); }

private:
    const Entry* Find(qint64 fileId) const {
        auto found = m_entries.constFind(fileId);
        return found == m_entries.constEnd() ? nullptr : &found.value();
    }

    QHash<qint64, Entry> m_entries;
    QSet<uint> m_remote;
    int m_pathDelayMs = 0;
};

}  // namespace sxtest
