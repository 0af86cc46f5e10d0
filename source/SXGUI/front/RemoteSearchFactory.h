// Where the search manager gets remote-search clients. The search program installs
// the gRPC client's factory at start (CgRpcRemoteSearch::Install); without one no
// client is made, so a remote library's searches end with code 8 and its per-file
// questions answer false. Tests install a factory of their own. Any thread.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <functional>

class CRemoteSearch;

using RemoteSearchFactory = std::function<QSharedPointer<CRemoteSearch>(const QString& address)>;

// A client for "host:port", or null when none can be made.
QSharedPointer<CRemoteSearch> CreateRemoteSearch(const QString& address);
// Replaces the factory; an empty function restores the default (no client).
void SetRemoteSearchFactory(const RemoteSearchFactory& factory);
