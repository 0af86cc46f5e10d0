// The window's pattern cleaning; see the header.
#include "window/SearchPattern.h"

#include <QRegExp>
#include <QRegularExpression>

#include "search/SearchHit.h"

namespace {

// Turns typed text into a pattern the chosen type can take, or into a problem code. Regular
// expressions branch off to a validity test; other text is stripped, collapsed, tested for
// emptiness and cut, in that order. Callers check the problem first and then use the returned
// type, which can differ from the one passed in.
const QString kPrefixChars = QStringLiteral("*()\"'-");
const QString kOperatorChars = QStringLiteral("*'");
const QString kOtherChars = QStringLiteral("\"'");

CSearchPattern::Cleaned CleanRegex(const QString& pattern) {
    CSearchPattern::Cleaned cleaned;
    cleaned.pattern = pattern;
    cleaned.searchType = SEARCH_REGEX;
    // An empty string is a valid expression to QRegularExpression, so it needs its own test.
    if (pattern.isEmpty() || !QRegularExpression(pattern).isValid()) {
        cleaned.problem = CSearchPattern::kInvalidRegex;
    }
    return cleaned;
}

}  // namespace

QString CSearchPattern::ForbiddenChars(int searchType) {
    switch (searchType) {
        case SEARCH_PREFIX:
            return kPrefixChars;
        case SEARCH_OPERATOR:
            return kOperatorChars;
        case SEARCH_REGEX:
            return QString();
        default:
            return kOtherChars;
    }
}

CSearchPattern::Cleaned CSearchPattern::Clean(const QString& pattern, int searchType) {
    if (searchType == SEARCH_REGEX) {
        return CleanRegex(pattern);
    }
    Cleaned cleaned;
    cleaned.searchType = searchType;
    // The escape leaves a hyphen alone; in the prefix set it is literal only because it stands
    // last inside the brackets.
    const QRegExp forbidden(
        QStringLiteral("[%1]+").arg(QRegExp::escape(ForbiddenChars(searchType))),
        Qt::CaseSensitive);
    QString text = pattern;
    cleaned.removedChars = text.contains(forbidden);
    // Removal leaves no gap: in a prefix search "foo-bar" becomes "foobar".
    text.remove(forbidden);
    text = text.simplified();
    if (text.isEmpty()) {
        cleaned.problem = kEmpty;
        return cleaned;
    }
    if (text.size() == 1) {
        // One character is no word: search it as a regular expression.
        cleaned.searchType = SEARCH_REGEX;
        text = QRegExp::escape(text);
    }
    cleaned.pattern = text.left(kMaxLength);
    return cleaned;
}
