// Client text in a log line: escaped so it stays one line and cannot fake entries
// or drive a terminal, and cut so it cannot flood the log.
#include <gtest/gtest.h>

#include <QString>

#include "log/ClientText.h"

namespace {

// Feeds text to ClientTextForLog and compares the result with the exact line expected. The first
// test walks a table whose rows each isolate one kind of character, to show which pass unchanged
// and which become visible escapes. The second test deals with length: text is cut by its input
// characters, then marked with an ellipsis and its original length.
struct Case {
    const char* what;
    QString text;
    QString expected;
};

TEST(ClientTextTest, EscapesWhatPrintsNothing) {
    const Case kCases[] = {
        {"plain text stays", QStringLiteral("/home/u/a b.txt"), QStringLiteral("/home/u/a b.txt")},
        {"letters of any script stay", QStringLiteral("/d/\u6587\u4ef6 caf\u00e9"),
         QStringLiteral("/d/\u6587\u4ef6 caf\u00e9")},
        {"a pair above U+FFFF stays", QString::fromUtf8("x\xF0\x9F\x98\x80y"),
         QString::fromUtf8("x\xF0\x9F\x98\x80y")},
        {"line breaks and tabs", QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\x0Ab\\x0D\\x09c")},
        {"a forged log line", QStringLiteral("x\n[2024/01/01-000000] [    1 : Fake.cpp]\tok"),
         QStringLiteral("x\\x0A[2024/01/01-000000] [    1 : Fake.cpp]\\x09ok")},
        {"terminal escape sequence and DEL", QStringLiteral("\x1b[31mred\x7f"),
         QStringLiteral("\\x1B[31mred\\x7F")},
        {"NUL", QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("\\x00z")},
        {"a backslash is doubled, so escapes cannot be faked", QStringLiteral("a\\x0Ab"),
         QStringLiteral("a\\\\x0Ab")},
        {"C1 control, line separator, bidi override", QStringLiteral("a\u0085b\u2028c\u202Ed"),
         QStringLiteral("a\\u0085b\\u2028c\\u202Ed")},
        {"a lone surrogate", QString(QChar(0xD800)) + QStringLiteral("q"),
         QStringLiteral("\\uD800q")},
        {"a private-use character", QStringLiteral("\uE000"), QStringLiteral("\\uE000")},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ClientTextForLog(c.text), c.expected) << c.what;
    }
}

TEST(ClientTextTest, LongTextIsCutWithItsLength) {
    // Text exactly at the limit is not cut and gets no length note.
    const QString exact(kMaxClientTextChars, QLatin1Char('a'));
    EXPECT_EQ(ClientTextForLog(exact), exact);

    const QString longText = QString(10240, QLatin1Char('b'));
    EXPECT_EQ(ClientTextForLog(longText), QString(kMaxClientTextChars, QLatin1Char('b')) +
                                              QStringLiteral("\u2026 (10240 characters)"));

    // Escapes do not count against the cut; the result stays bounded all the same.
    const QString breaks(10240, QLatin1Char('\n'));
    const QString cut = ClientTextForLog(breaks);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("\\x0A\\x0A")));
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026 (10240 characters)")));
    // Each kept newline grows to the four characters of \x0A, hence the factor 4. The 40 leaves
    // room for the ellipsis and the length note, 20 characters here.
    EXPECT_LE(cut.size(), kMaxClientTextChars * 4 + 40);
    EXPECT_FALSE(cut.contains(QLatin1Char('\n')));

    // A pair at the cut stays whole.
    const QString pairs = QString(kMaxClientTextChars - 1, QLatin1Char('c')) +
                          QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    // The pair fills two QChars, one before the limit and one after it. A cut by QChars alone
    // would keep a lone surrogate, so the result runs one QChar over the limit.
    EXPECT_TRUE(ClientTextForLog(pairs).startsWith(QString(kMaxClientTextChars - 1, 'c') +
                                                   QString::fromUtf8("\xF0\x9F\x98\x80\u2026")));
}

}  // namespace
