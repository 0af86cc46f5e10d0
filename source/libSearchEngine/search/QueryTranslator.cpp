// Pattern to full-text expression (see QueryTranslator.h). Any thread.
#include "search/QueryTranslator.h"

#include <QRegularExpression>
#include <cstring>

#include "search/MatchNegations.h"

namespace {

const int kRegexSearch = 4;
const int kPrefixSearch = 0;
const int kPhraseSearch = 1;
const int kOperatorSearch = 2;

// Characters dropped from a word-prefix pattern, a phrase, an operator pattern; each
// also loses its loose apostrophes (RemoveLooseApostrophes), and a word-prefix
// pattern its loose hyphens (RemoveLooseHyphens).
const char kPrefixRemoved[] = "*()\"";
const char kPhraseRemoved[] = "\"";
const char kOperatorRemoved[] = "*";
// The operators, the parentheses, then the quote.
const char kOperatorChars[] = "&|!+()\"";
const char kBinaryOperators[] = "&|!+";

bool IsOperatorChar(QChar c) {
    return c.unicode() < 0x80 && c != QChar(0) && strchr(kOperatorChars, c.toLatin1()) != nullptr;
}

bool IsBinaryOperator(QChar c) {
    return c.unicode() < 0x80 && c != QChar(0) && strchr(kBinaryOperators, c.toLatin1()) != nullptr;
}

// The FTS keywords a user may type, lowered where they stand as whole words (between
// characters that are not ASCII letters, digits or underscores): only then can the
// full-text parser read them as operators, and "ORANGE" stays a word as typed.
QString LowerKeywords(const QString& pattern) {
    static const QRegularExpression keywords(QStringLiteral("\\b(OR|AND|NOT|NEAR)\\b"));
    QString lowered = pattern;
    QRegularExpressionMatchIterator it = keywords.globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = match.capturedStart(1);
        lowered.replace(start, match.capturedLength(1), match.captured(1).toLower());
    }
    return lowered;
}

// An apostrophe between two letters or digits ("don't", "O'Brien") is part of the
// word, and the tokenizer keeps it in the word's term: removing it would make a word
// that no text holds. Any other apostrophe is a quote mark and goes.
QString RemoveLooseApostrophes(const QString& text) {
    static const QRegularExpression loose(
        QStringLiteral("(?<![\\p{L}\\p{N}])'|'(?![\\p{L}\\p{N}])"));
    return QString(text).remove(loose);
}

QString RemoveRuns(const QString& text, const char* characters) {
    const QRegularExpression runs(QStringLiteral("[%1]{1,}").arg(QLatin1String(characters)));
    return RemoveLooseApostrophes(QString(text).remove(runs));
}

// A hyphen between two letters or digits ("e-mail", "re-use") is a term of the
// index between the two words, so the pattern keeps it; any other hyphen goes.
QString RemoveLooseHyphens(const QString& text) {
    static const QRegularExpression loose(
        QStringLiteral("(?<![\\p{L}\\p{N}])-|-(?![\\p{L}\\p{N}])"));
    return QString(text).remove(loose);
}

// A hyphen as the one-character phrase the operator syntax makes of it, so that the
// full-text parser never reads it as an operator.
const QString kQuotedHyphen = QStringLiteral("\"-\"");

// Every hyphen left becomes kQuotedHyphen, with a space on each side.
QString QuoteHyphens(const QString& text) {
    static const QRegularExpression hyphen(QStringLiteral("\\s*-\\s*"));
    return QString(text).replace(hyphen, QLatin1Char(' ') + kQuotedHyphen + QLatin1Char(' '));
}

// Word prefix over mixed CJK and other scripts: every word that is all CJK, the first
// word and every word right after an all-CJK word become prefix terms.
QString TranslateMixedPrefix(const QString& text, bool removeStopWords) {
    QString result;
    bool previousCjk = true;
    for (const QString& word : SplitWords(text, removeStopWords)) {
        if (word == QLatin1String("-")) {
            result += kQuotedHyphen + QLatin1Char(' ');
            previousCjk = false;
            continue;
        }
        const bool cjk = IsAllCjk(word);
        result += word;
        result += (cjk || previousCjk) ? QLatin1String("* ") : QLatin1String(" ");
        previousCjk = cjk;
    }
    return result.trimmed();
}

QString TranslatePrefix(const QString& text, bool removeStopWords) {
    if (IsMixedCjk(text)) {
        return TranslateMixedPrefix(text, removeStopWords);
    }
    return QuoteHyphens(removeStopWords ? JoinWords(text) : text) + QLatin1Char('*');
}

QString Quoted(const QString& phrase) {
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

bool IsWide(QChar c) {
    return c.unicode() > 0xFF;
}

// Phrase under a CJKV locale: adjacent Latin-script parts stay one phrase; a part that
// starts with a wide character, and the part after one that starts or ends with one,
// begin a new phrase.
QString TranslateCjkvPhrase(const QString& text) {
    QString result;
    QString phrase;
    bool firstWide = false;
    bool lastWide = false;
    for (const QString& rawPart : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString part = rawPart.trimmed();
        if (part.isEmpty()) {
            continue;
        }
        if (IsWide(part.front())) {
            if (!phrase.isEmpty()) {
                result += Quoted(phrase) + QLatin1Char(' ');
            }
            phrase = part;
        } else if (firstWide || lastWide) {
            result += Quoted(phrase) + QLatin1Char(' ');
            phrase = part;
        } else {
            phrase += phrase.isEmpty() ? part : QLatin1Char(' ') + part;
        }
        firstWide = IsWide(part.front());
        lastWide = IsWide(part.back());
    }
    return result + Quoted(phrase);
}

QString TranslatePhrase(const QString& text) {
    if (text.contains(QLatin1Char(' ')) && IsCjkvLocale() && ContainsCjk(text)) {
        return TranslateCjkvPhrase(text);
    }
    return Quoted(text);
}

}  // namespace

QString PatternToTranslate(const QString& pattern, int searchType) {
    if (searchType == kRegexSearch || searchType == kPhraseSearch) {
        return pattern;
    }
    return pattern.trimmed();
}

bool IsPatternSyntaxError(const QString& expression, int searchType) {
    return searchType != kRegexSearch && expression.isEmpty();
}

QString PatternSyntaxErrorText(const QString& pattern) {
    const QString shown = pattern.left(kLoggedPatternLength).simplified();
    return QStringLiteral("Search pattern has a syntax error: \"%1\"%2 (%3 characters).")
        .arg(shown, pattern.size() > kLoggedPatternLength ? QStringLiteral("...") : QString(),
             QString::number(pattern.size()));
}

QString TranslatePattern(const QString& pattern, int searchType, bool removeStopWords) {
    if (searchType == kRegexSearch) {
        return pattern;
    }
    const QString text = LowerKeywords(PatternToTranslate(pattern, searchType));
    if (searchType == kOperatorSearch) {
        return TranslateAdvancedPattern(text);
    }
    if (searchType == kPrefixSearch) {
        // Trimmed once more: a removed character at either end must not leave a
        // blank before the prefix star.
        const QString words = RemoveLooseHyphens(RemoveRuns(text, kPrefixRemoved)).trimmed();
        return TranslatePrefix(words, removeStopWords);
    }
    return TranslatePhrase(RemoveRuns(text, kPhraseRemoved));
}

QString OperatorToMatch(QChar op) {
    switch (op.unicode()) {
        case '!':
            return QStringLiteral(" NOT ");
        case '"':
            return QStringLiteral("\"");
        case '&':
            return QStringLiteral(" AND ");
        case '(':
            return QStringLiteral(" (");
        case ')':
            return QStringLiteral(") ");
        case '+':
            return QStringLiteral(" NEAR/");
        case '|':
            return QStringLiteral(" OR ");
        default:
            return QStringLiteral(" ");
    }
}

namespace {

// Step of the operator syntax: drop a leading "&" or "|" and a trailing operator, then
// simplify.
QString TrimOperators(QString s) {
    if (s.startsWith(QLatin1Char('&')) || s.startsWith(QLatin1Char('|'))) {
        s.remove(0, 1);
    }
    if (!s.isEmpty() && IsBinaryOperator(s.back())) {
        s.chop(1);
    }
    return s.simplified();
}

// Collapses the white space around every operator character and repeated operators.
QString TightenOperators(QString s) {
    for (const char op : QByteArray(kOperatorChars)) {
        const QString escaped = QRegularExpression::escape(QString(QLatin1Char(op)));
        s.replace(QRegularExpression(QStringLiteral("\\s*") + escaped + QStringLiteral("\\s*")),
                  QString(QLatin1Char(op)));
        if (IsBinaryOperator(QLatin1Char(op))) {
            s.replace(QRegularExpression(escaped + QStringLiteral("{2,}")),
                      QString(QLatin1Char(op)));
        }
    }
    // "a & !b" says "a NOT b" (NOT is binary in a match expression), and a
    // dangling "& !" then goes as one trailing operator.
    s.replace(QStringLiteral("&!"), QStringLiteral("!"));
    return s;
}

bool EndsWithNearDistance(const QString& text) {
    static const QRegularExpression distance(QStringLiteral("\\+\\d+\\s*$"));
    return distance.match(text).hasMatch();
}

bool TakesStar(QChar c) {
    return !IsOperatorChar(c) && !IsPunctuation(c);
}

// State of the operator rewrite: the text made so far, the quotes and parentheses seen
// (outside phrases) and whether the last character was handled as an operator.
struct Rewrite {
    QString out;
    int quotes = 0;
    int parentheses = 0;
    bool afterOperator = false;
};

// A quote or a parenthesis at position i (i > 0 or not): an opening one after a word
// makes that word a prefix and joins with AND, unless it follows a near distance.
void RewriteGrouping(const QString& s, int i, Rewrite& r) {
    const QChar c = s.at(i);
    if (c == QLatin1Char('"')) {
        ++r.quotes;
    } else {
        ++r.parentheses;
    }
    const bool opening = c == QLatin1Char('(') || (c == QLatin1Char('"') && r.quotes % 2 == 1);
    const bool closingQuote = c == QLatin1Char('"') && !opening;
    if (i > 0 && !closingQuote && !EndsWithNearDistance(r.out)) {
        const QChar prev = s.at(i - 1);
        if (TakesStar(prev)) {
            r.out += QLatin1Char('*');
        }
        if (opening && !IsBinaryOperator(prev) && prev != QLatin1Char('(')) {
            r.out += QLatin1Char('&');
        }
    }
    r.out += c;
    r.afterOperator = true;
}

// A character that is no operator: AND after a closing parenthesis; a bare hyphen
// becomes a one-character phrase, so the full-text parser never reads it as NOT.
void RewritePlain(const QString& s, int i, Rewrite& r) {
    const QChar c = s.at(i);
    if (i > 0 && r.afterOperator && s.at(i - 1) == QLatin1Char(')')) {
        r.out += QLatin1Char('&');
    }
    r.out += c == QLatin1Char('-') ? QStringLiteral(" \"-\" ") : QString(c);
    r.afterOperator = false;
}

// Rewrites the tightened pattern: prefix stars before operators and phrases, implicit
// ANDs made explicit, a bare hyphen quoted. Returns false for unbalanced parentheses.
bool RewriteOperators(const QString& s, QString& out) {
    Rewrite r;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (r.quotes % 2 == 1 && c != QLatin1Char('"')) {
            r.out += c;  // inside a phrase
            r.afterOperator = false;
        } else if (!IsOperatorChar(c)) {
            RewritePlain(s, i, r);
        } else if (!IsBinaryOperator(c)) {
            RewriteGrouping(s, i, r);
        } else {
            if (i > 0 && TakesStar(s.at(i - 1))) {
                r.out += QLatin1Char('*');
            }
            r.out += c;
            r.afterOperator = true;
        }
    }
    if (!s.isEmpty() && TakesStar(s.back())) {
        r.out += QLatin1Char('*');
    }
    out = r.out;
    return r.parentheses % 2 == 0;
}

// The plus at position i of a normalised pattern is NEAR unless it stands at the start,
// follows a group, or no "distance then term" follows it.
bool IsNearPlus(const QString& u, int i) {
    static const QRegularExpression distanceThenTerm(QStringLiteral("\\d+\\s*.+"));
    static const QRegularExpression distanceThenStarOrClose(QStringLiteral("\\d+\\s*[*)]"));
    if (i <= 1 || u.left(i - 1).contains(QLatin1Char('('))) {
        return false;
    }
    const QString rest = u.mid(i);
    return distanceThenTerm.match(rest).hasMatch() &&
           !distanceThenStarOrClose.match(rest).hasMatch();
}

}  // namespace

QString NormalizeAdvancedPattern(const QString& pattern) {
    if (pattern.count(QLatin1Char('"')) % 2 == 1) {
        return QString();
    }
    QString s = RemoveRuns(pattern, kOperatorRemoved);
    if (s.isEmpty()) {
        return s;
    }
    s = TightenOperators(s);
    if (s.isEmpty()) {
        return s;
    }
    static const QRegularExpression nearDistance(QStringLiteral("(\\+\\d+)"));
    s.replace(nearDistance, QStringLiteral(" \\1 "));
    s = TrimOperators(s);
    if (s.isEmpty()) {
        return s;
    }
    QString rewritten;
    if (!RewriteOperators(s, rewritten)) {
        return QString();
    }
    return rewritten.simplified();
}

QString TranslateAdvancedPattern(const QString& pattern) {
    const QString u = NormalizeAdvancedPattern(pattern);
    QString result;
    int quotes = 0;
    for (int i = 0; i < u.size(); ++i) {
        const QChar c = u.at(i);
        if ((quotes % 2 == 1 && c != QLatin1Char('"')) || !IsOperatorChar(c)) {
            result += c;
        } else if (c == QLatin1Char('+')) {
            result += IsNearPlus(u, i) ? OperatorToMatch(c) : QString(c);
        } else {
            result += OperatorToMatch(c);
            if (c == QLatin1Char('"')) {
                ++quotes;
            }
        }
    }
    // Negations go behind the positive terms (MatchNegations.h); empty when the
    // pattern has no valid expression.
    return PlaceNegations(result.simplified());
}
