// Translates typed search patterns into full-text expressions through a small
// process-wide cache, so repeated searches, snippets and hit-offset requests for
// one pattern translate it once.
//
// Cache: key = XXH3-64 (seed 0) of the UTF-8 of "<type>:<0|1>:<text>" (search type
// in decimal, removeStopWords as 0 or 1, text the pattern as translated: trimmed but
// for a phrase, PatternToTranslate in QueryTranslator.h); value = the Base64 text of
// the translation's UTF-8. Each entry costs 1, at most 300 are kept and the least
// recently used goes first. Regular expressions (type 4) are never cached.
//
// Threads: any thread. Every lookup and insert holds the lock for writing (a
// lookup reorders the entries); the translation itself runs outside the lock, so
// two threads that miss one key both translate and the later insert wins.
#pragma once

#include <QCache>
#include <QReadWriteLock>
#include <QString>

#include "core/Singleton.h"

class CPatternHelper : public CSingleton<CPatternHelper> {
public:
    // Translations kept at once.
    static constexpr int kMaxCost = 300;

    CPatternHelper();
    ~CPatternHelper() override;

    // The full-text expression of pattern (type 4: the pattern itself, unchanged);
    // empty for a syntax error (IsPatternSyntaxError in QueryTranslator.h).
    // Searches and snippets pass removeStopWords false, hit offsets true.
    QString Translate(const QString& pattern, int searchType, bool removeStopWords);

    // The cache key of a request (see above).
    static quint64 CacheKey(const QString& pattern, int searchType, bool removeStopWords);
    // Whether key is cached; does not make it the most recently used.
    bool IsCached(quint64 key);

private:
    QReadWriteLock m_lock;
    QCache<quint64, QString> m_cache;
};
