// Negations of a full-text expression put where the engine accepts them; see
// MatchNegations.h.
#include "search/MatchNegations.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

enum class Kind { Term, Open, Close, And, Or, Not, Near };

struct Token {
    Kind kind;
    QString text;         // as written: a word, a phrase with its quotes, "NEAR/5"
    bool spaced = false;  // white space stood before it
};

Kind KindOfWord(const QString& word) {
    static const QRegularExpression near(QStringLiteral("^NEAR(/\\d+)?$"));
    if (word == QLatin1String("AND")) {
        return Kind::And;
    }
    if (word == QLatin1String("OR")) {
        return Kind::Or;
    }
    if (word == QLatin1String("NOT")) {
        return Kind::Not;
    }
    return near.match(word).hasMatch() ? Kind::Near : Kind::Term;
}

// Splits at white space, parentheses and phrases; false for an unclosed phrase.
bool Tokenize(const QString& s, QList<Token>& tokens) {
    int i = 0;
    while (i < s.size()) {
        const int start = i;
        while (i < s.size() && s.at(i).isSpace()) {
            ++i;
        }
        if (i == s.size()) {
            break;
        }
        const bool spaced = i > start;
        const QChar c = s.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tokens.append({c == QLatin1Char('(') ? Kind::Open : Kind::Close, QString(c), spaced});
            ++i;
            continue;
        }
        int end = i + 1;
        if (c == QLatin1Char('"')) {
            end = s.indexOf(QLatin1Char('"'), i + 1) + 1;
            if (end == 0) {
                return false;
            }
            tokens.append({Kind::Term, s.mid(i, end - i), spaced});
        } else {
            while (end < s.size() && !s.at(end).isSpace() &&
                   !QStringLiteral("()\"").contains(s.at(end))) {
                ++end;
            }
            const QString word = s.mid(i, end - i);
            tokens.append({KindOfWord(word), word, spaced});
        }
        i = end;
    }
    return true;
}

// A part of the expression: its positive text (empty when it holds only
// negations) and the clauses it subtracts.
struct Shape {
    QString positive;
    QStringList excluded;
    bool nearOperand = false;  // a term, a phrase or a bracketed single term
};

QString Full(const Shape& shape) {
    QString text = shape.positive;
    for (const QString& clause : shape.excluded) {
        text += QStringLiteral(" NOT ") + clause;
    }
    return text;
}

// Recursive descent over the tokens, by the engine's precedence (see the header).
class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    QString Run() {
        const Shape whole = ParseOr();
        if (m_failed || m_pos != m_tokens.size() || whole.positive.isEmpty()) {
            return QString();
        }
        return Full(whole);
    }

private:
    bool At(Kind kind) const { return m_pos < m_tokens.size() && m_tokens.at(m_pos).kind == kind; }
    bool AtOperandEnd() const {
        return m_pos == m_tokens.size() || At(Kind::Close) || At(Kind::Or);
    }
    bool Accept(Kind kind) {
        if (!At(kind)) {
            return false;
        }
        ++m_pos;
        return true;
    }
    Shape Fail() {
        m_failed = true;
        return Shape();
    }

    Shape ParseOr();
    Shape ParseSequence();
    Shape ParseNear();
    Shape ParsePrimary();

    QList<Token> m_tokens;
    int m_pos = 0;
    bool m_failed = false;
};

Shape Parser::ParseOr() {
    QList<Shape> branches{ParseSequence()};
    while (!m_failed && Accept(Kind::Or)) {
        branches.append(ParseSequence());
    }
    if (branches.size() == 1) {
        return branches.first();
    }
    QStringList positives;
    Shape result;
    for (const Shape& branch : branches) {
        if (branch.positive.isEmpty()) {
            result.excluded += branch.excluded;  // subtracts from the whole OR
        } else {
            positives << Full(branch);
        }
    }
    if (positives.isEmpty()) {
        return result;
    }
    result.positive = positives.join(QStringLiteral(" OR "));
    if (!result.excluded.isEmpty() && positives.size() > 1) {
        result.positive = QLatin1Char('(') + result.positive + QLatin1Char(')');
    }
    return result;
}

// Operands joined by AND, written or implied; a negated one moves behind.
Shape Parser::ParseSequence() {
    Shape result;
    bool lastPositive = false;  // the operand before was kept in place
    int operands = 0;
    bool nearOperand = false;
    while (!m_failed && !AtOperandEnd()) {
        const bool spaced = m_tokens.at(m_pos).spaced;
        const bool written = Accept(Kind::And);
        const bool negated = Accept(Kind::Not);
        if ((written && operands == 0) || AtOperandEnd() || At(Kind::And) || At(Kind::Not)) {
            return Fail();
        }
        const Shape operand = ParseNear();
        ++operands;
        nearOperand = operand.nearOperand && !negated;
        if (negated) {
            if (operand.positive.isEmpty()) {
                return Fail();  // nothing to negate: "NOT (NOT a)"
            }
            result.excluded << operand.positive;
            lastPositive = false;
            continue;
        }
        result.excluded += operand.excluded;
        if (!operand.positive.isEmpty()) {
            if (!result.positive.isEmpty()) {
                // A phrase directly followed by a term stays so; anything that
                // met again across a moved clause gets a space.
                result.positive += written                     ? QStringLiteral(" AND ")
                                   : (spaced || !lastPositive) ? QStringLiteral(" ")
                                                               : QString();
            }
            result.positive += operand.positive;
        }
        lastPositive = !operand.positive.isEmpty();
    }
    if (operands == 0) {
        return Fail();
    }
    // One term alone (bracketed, it may still stand beside NEAR).
    result.nearOperand = operands == 1 && nearOperand;
    return result;
}

Shape Parser::ParseNear() {
    Shape left = ParsePrimary();
    bool chained = false;
    while (!m_failed && At(Kind::Near)) {
        const QString near = m_tokens.at(m_pos++).text;
        if (!chained && !left.nearOperand) {
            return Fail();
        }
        const Shape right = ParsePrimary();
        if (m_failed || !right.nearOperand) {
            return Fail();
        }
        left.positive += QLatin1Char(' ') + near + QLatin1Char(' ') + right.positive;
        left.nearOperand = false;
        chained = true;
    }
    return left;
}

Shape Parser::ParsePrimary() {
    if (At(Kind::Term)) {
        Shape term;
        term.positive = m_tokens.at(m_pos++).text;
        term.nearOperand = true;
        return term;
    }
    if (!Accept(Kind::Open)) {
        return Fail();
    }
    const Shape inner = ParseOr();
    if (m_failed || !Accept(Kind::Close)) {
        return Fail();
    }
    if (inner.positive.isEmpty()) {
        return inner;  // only negations: they subtract from the enclosing group
    }
    Shape group;
    group.positive = QLatin1Char('(') + Full(inner) + QLatin1Char(')');
    group.nearOperand = inner.nearOperand && inner.excluded.isEmpty();
    return group;
}

}  // namespace

QString PlaceNegations(const QString& expression) {
    QList<Token> tokens;
    if (!Tokenize(expression, tokens)) {
        return QString();
    }
    return Parser(std::move(tokens)).Run();
}
