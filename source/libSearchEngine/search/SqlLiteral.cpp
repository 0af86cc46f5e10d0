// SQL literals from outside text (see SqlLiteral.h).
#include "search/SqlLiteral.h"

// For example, it's becomes 'it''s', outer quotes included.
QString SqlQuote(const QString& value) {
    QString literal;
    literal.reserve(value.size() + 2);
    literal += QLatin1Char('\'');
    for (const QChar c : value) {
        if (c == QLatin1Char('\'')) {
            literal += QLatin1String("''");
        } else if (!c.isNull()) {
            literal += c;
        }
    }
    literal += QLatin1Char('\'');
    return literal;
}

// The backslash is escaped too, since it is the escape character: 5%_a becomes 5\%\_a. Apostrophes
// pass unchanged, so the result still needs SqlQuote before it can stand in a statement.
QString EscapeLike(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    return escaped;
}
