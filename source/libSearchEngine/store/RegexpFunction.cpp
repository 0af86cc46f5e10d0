// regexp(pattern, text) over QRegularExpression. A compiled pattern is kept as
// the statement's auxiliary data of its first argument (so a constant pattern is
// compiled once per statement) and in a small process-wide cache shared by every
// connection and thread; matching uses a copy that shares the compiled pattern,
// which QRegularExpression allows from several threads at once.
#include "store/RegexpFunction.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// Patterns of the searches running at one time: a handful is plenty.
constexpr size_t kCacheSize = 16;

class CPatternCache {
public:
    // The compiled pattern, from the cache or compiled now (an invalid one is
    // returned too, but not kept).
    QRegularExpression Get(const QString& pattern) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& entry) { return entry.first == pattern; });
        if (it != m_entries.end()) {
            Entry entry = std::move(*it);
            m_entries.erase(it);
            m_entries.push_front(std::move(entry));
            return m_entries.front().second;
        }
        QRegularExpression compiled(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::UseUnicodePropertiesOption);
        if (!compiled.isValid()) {
            return compiled;
        }
        m_entries.emplace_front(pattern, compiled);
        if (m_entries.size() > kCacheSize) {
            m_entries.pop_back();
        }
        return compiled;
    }

private:
    using Entry = std::pair<QString, QRegularExpression>;
    std::mutex m_mutex;
    std::deque<Entry> m_entries;  // most recently used first
};

CPatternCache& Cache() {
    static CPatternCache cache;
    return cache;
}

QString ValueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void DeleteRegex(void* regex) {
    delete static_cast<QRegularExpression*>(regex);
}

void RegexpFunc(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        return;  // NULL
    }
    const auto* kept = static_cast<const QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    QRegularExpression regex = kept != nullptr ? *kept : Cache().Get(ValueText(argv[0]));
    if (!regex.isValid()) {
        const QByteArray message = QStringLiteral("invalid regular expression in regexp(): %1")
                                       .arg(regex.errorString())
                                       .toUtf8();
        sqlite3_result_error(ctx, message.constData(), message.size());
        return;
    }
    sqlite3_result_int(ctx, regex.match(ValueText(argv[1])).hasMatch() ? 1 : 0);
    if (kept == nullptr) {
        // SQLite may free it at once; it is not touched after this call.
        sqlite3_set_auxdata(ctx, 0, new QRegularExpression(regex), DeleteRegex);
    }
}

}  // namespace

int RegisterRegexpFunction(sqlite3* db) {
    return sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      RegexpFunc, nullptr, nullptr, nullptr);
}
