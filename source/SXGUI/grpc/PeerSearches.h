// The remote searches that run for each peer address, keyed by the peer's own
// search_id, apart from the window's search ids: a peer's SearchCancel or a
// repeated search_id reaches only that peer's own search. Each search runs under
// a server-made id (negative, so never a window's id). Any thread; one mutex.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <memory>
#include <mutex>

class CgRpcSearchServiceCallback;

class CPeerSearches {
public:
    using Callback = std::shared_ptr<CgRpcSearchServiceCallback>;

    // A fresh server-side search id.
    static qint64 NextSearchId();

    // Enters callback under (address, searchId); returns the search it replaces.
    Callback Replace(const QString& address, qint64 searchId, const Callback& callback);
    // Removes the entry when it still holds callback.
    void Remove(const QString& address, qint64 searchId, const Callback& callback);
    // Takes out the peer's search of that id (null when none runs).
    Callback Take(const QString& address, qint64 searchId);

private:
    std::mutex m_mutex;
    QHash<QPair<QString, qint64>, Callback> m_searches;
};
