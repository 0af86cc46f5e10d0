// Salvage of the file types of a damaged settings store; see the header.
#include "settings/FileTypeSalvage.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include "log/Logger.h"
#include "rules/IndexRule.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"
#include "settings/RulesCopy.h"

namespace {

// The select of the four columns; a column an older or damaged layout lacks is
// read as the table's default.
QString SelectRows(CppSQLite3DB& db, const char* order) {
    QStringList present;
    for (auto q = db.Query("PRAGMA table_info(FileType)"); !q.IsDone(); q.Step()) {
        // Lower-cased because SQLite matches column names without regard to case, while
        // present.contains compares exactly with the lower-case names below.
        present.append(QString::fromUtf8(q.TextValue("name")).toLower());
    }
    const auto column = [&present](const char* name, const char* fallback) {
        return present.contains(name) ? QString(name) : QString(fallback);
    };
    // A table without the total column, for example, gives "SELECT rowid, ext, stat, 0, rule FROM
    // FileType ORDER BY rowid ASC", so ScanRows finds each value at the same position whatever the
    // layout.
    return QString("SELECT rowid, %1, %2, %3, %4 FROM FileType ORDER BY rowid %5")
        .arg(column("ext", "''"), column("stat", "1"), column("total", "0"), column("rule", "''"),
             order);
}

// Reads rows in one direction until the first failure; what came before stays.
void ScanRows(CppSQLite3DB& db, const char* order, QMap<qint64, SFileTypeRow>& rows) {
    // Caught here and not in ReadDamagedStore, so that a forward scan that fails still lets the
    // backward one run.
    try {
        const QString sql = SelectRows(db, order);
        for (auto q = db.Query(sql); !q.IsDone(); q.Step()) {
            const qint64 rowid = q.IntValue(0, 0);
            // Keyed by rowid, so a row that both scans reach is kept once. With rows 1 to 100 and
            // 40 to 60 unreadable, the ascending scan adds 1 to 39 and the descending one 100 down
            // to 61.
            rows.insert(rowid, {QString::fromUtf8(q.TextValue(1, "")), q.IntValue(2, 0),
                                q.IntValue(3, 0), QString::fromUtf8(q.TextValue(4, ""))});
        }
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("File types read from the damaged settings store up to: %1")
                   .arg(e.ErrorMessage()));
    }
}

QList<SFileTypeRow> ReadDamagedStore(const QString& store) {
    QMap<qint64, SFileTypeRow> rows;
    try {
        CppSQLite3DB db;
        db.Open(QFile::encodeName(store).constData(), true);
        ScanRows(db, "ASC", rows);
        ScanRows(db, "DESC", rows);
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Nothing read from the damaged settings store: %1").arg(e.ErrorMessage()));
    }
    // QMap sorts by key, so the rows come out in ascending rowid order although the second scan
    // ran backwards.
    return rows.values();
}

// An empty rule is what a newly added type has; any other text must still read.
bool RuleReads(const SFileTypeRow& row) {
    CIndexRule rule;
    return row.rule.isEmpty() || rule.FromXml(row.rule);
}

const SFileTypeRow* FindType(const QList<SFileTypeRow>& rows, const QString& ext) {
    for (const SFileTypeRow& row : rows) {
        if (row.ext == ext) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

SSalvagedTypes SalvageFileTypes(const QString& store, bool readStore) {
    SSalvagedTypes salvaged;
    const QList<SFileTypeRow> damaged = readStore ? ReadDamagedStore(store) : QList<SFileTypeRow>();
    QList<SFileTypeRow> copy;
    // Asks only whether the file exists; the result of Read is not needed, since a failed Read
    // leaves copy empty.
    salvaged.hadCopy = QFileInfo::exists(CRulesCopy::PathFor(store));
    CRulesCopy::Read(store, copy);
    QSet<QString> kept;
    for (const SFileTypeRow& row : damaged) {
        const SFileTypeRow* copied = FindType(copy, row.ext);
        // The first row of an extension wins. The re-created table has a UNIQUE ext, so a
        // duplicate let through here would make its insert fail.
        if (!row.ext.startsWith('.') || kept.contains(row.ext)) {
            continue;
        }
        if (RuleReads(row)) {
            salvaged.rows.append(row);
            ++salvaged.fromStore;
        } else if (copied != nullptr) {
            salvaged.rows.append(*copied);
            ++salvaged.fromCopy;
        } else {
            SX_LOG(QString("The damaged index rule of %1 does not read: the file type is left out.")
                       .arg(row.ext));
        }
        // Marked even when the row was left out, so a later duplicate of that extension is not
        // taken in its place.
        kept.insert(row.ext);
    }
    // Adds what the damaged table did not yield, in the copy's order; with readStore false this is
    // the whole result.
    for (const SFileTypeRow& row : copy) {
        if (!kept.contains(row.ext)) {
            salvaged.rows.append(row);
            ++salvaged.fromCopy;
            kept.insert(row.ext);
        }
    }
    return salvaged;
}
