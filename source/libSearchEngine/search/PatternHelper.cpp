// The pattern translation cache; see the header.
#include "search/PatternHelper.h"

#include <xxhash.h>

#include <QByteArray>

#include "search/QueryTranslator.h"

namespace {

// The stored form of a translation: Base64 of its UTF-8.
QString Encode(const QString& translation) {
    return QString::fromLatin1(translation.toUtf8().toBase64());
}

// Back from the stored form; the bytes end at the first NUL.
QString Decode(const QString& stored) {
    QByteArray bytes = QByteArray::fromBase64(stored.toLatin1());
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    return QString::fromUtf8(bytes);
}

}  // namespace

CPatternHelper::CPatternHelper() {
    m_cache.setMaxCost(kMaxCost);
}

CPatternHelper::~CPatternHelper() = default;

quint64 CPatternHelper::CacheKey(const QString& pattern, int searchType, bool removeStopWords) {
    const QByteArray text =
        QStringLiteral("%1:%2:%3")
            .arg(QString::number(searchType), QString::number(removeStopWords ? 1 : 0),
                 PatternToTranslate(pattern, searchType))
            .toUtf8();
    return XXH3_64bits_withSeed(text.constData(), static_cast<size_t>(text.size()), 0);
}

bool CPatternHelper::IsCached(quint64 key) {
    QReadLocker locker(&m_lock);
    return m_cache.contains(key);
}

QString CPatternHelper::Translate(const QString& pattern, int searchType, bool removeStopWords) {
    if (searchType == 4) {
        return pattern;
    }
    const quint64 key = CacheKey(pattern, searchType, removeStopWords);
    {
        QWriteLocker locker(&m_lock);
        if (const QString* stored = m_cache.object(key)) {
            return Decode(*stored);
        }
    }
    // Translates the text the key was made of (PatternToTranslate), so one key
    // never stands for two translations.
    const QString translation = TranslatePattern(pattern, searchType, removeStopWords);
    QWriteLocker locker(&m_lock);
    m_cache.insert(key, new QString(Encode(translation)), 1);
    return translation;
}
