// The per-file caches; see the header.
#include "front/FileLookupCache.h"
#include <mutex>

namespace {

// The path is asked for every row of the result list, so it gets twice the room.
constexpr int kPathEntries = 4000;
constexpr int kValueEntries = 2000;
constexpr int kMembershipEntries = 100;

}  // namespace

CFileLookupCache::CFileLookupCache()
    : m_cacheModifyTime(kValueEntries),
      m_cacheArchiveIndex(kValueEntries),
      m_cacheFileSize(kValueEntries),
      m_cachePath(kPathEntries),
      m_cacheContainer(kValueEntries),
      m_cacheRootContainer(kValueEntries),
      m_cacheInContainer(kMembershipEntries) {}

void CFileLookupCache::Clear() {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    m_cacheModifyTime.clear();
    m_cacheArchiveIndex.clear();
    m_cacheFileSize.clear();
    m_cachePath.clear();
    m_cacheContainer.clear();
    m_cacheRootContainer.clear();
    m_cacheInContainer.clear();
}

int CFileLookupCache::Count() {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return m_cacheModifyTime.size() + m_cacheArchiveIndex.size() + m_cacheFileSize.size() +
           m_cachePath.size() + m_cacheContainer.size() + m_cacheRootContainer.size() +
           m_cacheInContainer.size();
}
