// The remote-search client factory; see the header.
#include "front/RemoteSearchFactory.h"

#include <QMutex>
#include <QMutexLocker>

#include "front/RemoteSearch.h"

namespace {

QMutex g_factoryMutex;
RemoteSearchFactory g_factory;  // guarded by g_factoryMutex; empty: no client

}  // namespace

QSharedPointer<CRemoteSearch> CreateRemoteSearch(const QString& address) {
    RemoteSearchFactory factory;
    {
        QMutexLocker lock(&g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory(address) : QSharedPointer<CRemoteSearch>();
}

void SetRemoteSearchFactory(const RemoteSearchFactory& factory) {
    QMutexLocker lock(&g_factoryMutex);
    g_factory = factory;
}
