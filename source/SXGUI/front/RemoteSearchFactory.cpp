// The remote-search client factory; see the header.
#include "front/RemoteSearchFactory.h"

#include <mutex>

#include "front/RemoteSearch.h"

namespace {

std::mutex g_factoryMutex;
RemoteSearchFactory g_factory;  // guarded by g_factoryMutex; empty: no client

}  // namespace

QSharedPointer<CRemoteSearch> CreateRemoteSearch(const QString& address) {
    RemoteSearchFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory(address) : QSharedPointer<CRemoteSearch>();
}

void SetRemoteSearchFactory(const RemoteSearchFactory& factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = factory;
}
