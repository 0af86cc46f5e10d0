// Filter conditions for the search statements (see FilterClauses.h). Any thread.
#include "search/FilterClauses.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include "search/FilterList.h"
#include "search/SqlLiteral.h"

namespace {

// The parts of a ";"-separated filter, trimmed; blank parts stay (as empty values).
QStringList FilterParts(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TrimStringList(parts, false);
    return parts;
}

QString JoinConditions(const QStringList& conditions) {
    if (conditions.isEmpty()) {
        return QStringLiteral("1");
    }
    return QStringLiteral(" (") + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

// The folder itself and everything below it, on whole path components. "0" follows
// "/" in UTF-8, so ['D/', 'D0') holds exactly the paths that start with "D/".
QString DirectoryCondition(const QString& folder) {
    QString base = QDir::cleanPath(folder);
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);  // the root: every absolute path lies below ""
    }
    return QStringLiteral("(path = ") + SqlQuote(base) + QStringLiteral(" OR (path >= ") +
           SqlQuote(base + QLatin1Char('/')) + QStringLiteral(" AND path < ") +
           SqlQuote(base + QLatin1Char('0')) + QStringLiteral("))");
}

// Paths ending in text, the user's characters matching only themselves.
QString FileCondition(const QString& text) {
    return QStringLiteral("path LIKE ") + SqlQuote(QLatin1Char('%') + EscapeLike(text)) +
           QStringLiteral(" ESCAPE '\\'");
}

// A relative text names no folder of the index (its paths are absolute), whatever the
// current directory holds.
bool IsExistingFolder(const QString& path) {
    return QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

QString NameCondition(const QString& name) {
    const QString pattern = QStringLiteral("(?is).*/[^/]*") + QRegularExpression::escape(name) +
                            QStringLiteral("[^/]*");
    return QStringLiteral("regexp(") + SqlQuote(pattern) + QStringLiteral(", path)");
}

}  // namespace

QString BuildFolderFilter(const QString& filter) {
    if (IsMatchAllPattern(filter)) {
        return QStringLiteral("1");
    }
    QStringList conditions;
    for (const QString& path : FilterParts(filter)) {
        conditions << (IsExistingFolder(path) ? DirectoryCondition(path) : FileCondition(path));
    }
    return JoinConditions(conditions);
}

QString BuildNameFilter(const QString& filter) {
    if (IsMatchAllPattern(filter)) {
        return QStringLiteral("1");
    }
    QStringList conditions;
    for (const QString& name : FilterParts(filter)) {
        conditions << NameCondition(name);
    }
    return JoinConditions(conditions);
}

QString BuildExtFilter(const QString& filter) {
    if (IsMatchAllPattern(filter)) {
        return QStringLiteral("*");
    }
    static const QRegularExpression separators(QStringLiteral("[;|\uFF1B]"));
    QString text = filter;
    text.remove(QLatin1Char('*')).remove(QLatin1Char('.'));
    QStringList extensions = text.toLower().split(separators, Qt::SkipEmptyParts);
    TrimStringList(extensions, true);
    if (extensions.isEmpty()) {
        return QStringLiteral("*");
    }
    // A JSON array's text without its brackets: "a","b" with '"' and '\' escaped.
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(extensions)).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

bool IsMatchAllClause(const QString& condition) {
    return condition == QLatin1String("1") || condition == QLatin1String("*");
}
