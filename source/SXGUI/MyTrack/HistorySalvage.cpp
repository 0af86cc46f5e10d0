// Salvage of a damaged history file; see the header. User-interface thread.
#include "MyTrack/HistorySalvage.h"

#include <QFile>
#include <QMap>

#include "log/Logger.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"
#include "system/PrivateFileSave.h"

namespace {

constexpr char kForward[] = "SELECT ID, SEARCHWORDS, TIME, NAME, PATH FROM history ORDER BY ID";
constexpr char kBackward[] =
    "SELECT ID, SEARCHWORDS, TIME, NAME, PATH FROM history ORDER BY ID DESC";

// Adds the rows sql yields to rows (keyed by ID) until the first failure or
// until it meets a row it has already.
void Scan(CppSQLite3DB& db, const char* sql, QMap<qint64, QVector<QString>>& rows) {
    try {
        for (auto query = db.QueryUtf8(sql); !query.IsDone(); query.Step()) {
            const QVector<QString> row = CDatabaseOperator::RowOf(query);
            const qint64 id = row[0].toLongLong();
            if (rows.contains(id)) {
                return;
            }
            rows.insert(id, row);
        }
    } catch (const CppSQLite3Exception&) {
        // The damaged part ends this scan; the other direction reads on from its side.
    }
}

}  // namespace

HistoryRows ReadReadableHistory(const QString& path) {
    QMap<qint64, QVector<QString>> rows;
    CppSQLite3DB db;
    try {
        db.Open(path.toUtf8().constData(), true);
    } catch (const CppSQLite3Exception&) {
        return {};
    }
    Scan(db, kForward, rows);
    Scan(db, kBackward, rows);
    HistoryRows ordered;
    ordered.reserve(rows.size());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        ordered.append(it.value());
    }
    return ordered;
}

QString SetAsideDamagedFile(const QString& path) {
    const QString aside = MoveBrokenFileAside(path);
    if (aside.isEmpty()) {
        SX_LOG(QStringLiteral("The damaged history file %1 could not be set aside.").arg(path));
        return QString();
    }
    const QString journal = path + QStringLiteral("-journal");
    // A journal left beside the new file would be rolled back into it.
    if (QFile::exists(journal) && !QFile::rename(journal, aside + QStringLiteral("-journal")) &&
        !QFile::remove(journal)) {
        SX_LOG(QStringLiteral("The journal %1 of the damaged history file stays.").arg(journal));
        return QString();
    }
    return aside;
}
