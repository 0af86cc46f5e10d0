// The reflow of text sent for translation: page breaks become a blank line,
// trailing blanks and table bars go, blank-line runs shrink, and long selections
// are cut, also for line ends as a text cursor gives them (U+2029).
#include <gtest/gtest.h>

#include "preview/TranslationReflow.h"

namespace {

TEST(TranslationReflow, CasesTable) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    const QString para = QString(QChar::ParagraphSeparator);
    const Case kCases[] = {
        {"form feed between pages", "end of page\fnext page", "end of page\n\nnext page"},
        {"form feed run after blanks", "end  \f\f\fnext", "end\n\nnext"},
        {"form feed as a cursor gives it", "end" + para + "\f" + para + "next", "end\n\nnext"},
        {"trailing blanks", "one  \ntwo\t\nthree ", "one\ntwo\nthree"},
        {"trailing blanks, cursor line ends", "one  " + para + "two \t" + para + "three",
         "one\ntwo\nthree"},
        {"blank bar blank before a line feed", "cell a | \ncell b", "cell a\ncell b"},
        {"bar only before a carriage return", "a|\r\nb |\rc", "a\r\nb\rc"},
        {"bars inside a line stay", "a | b\n", "a | b"},
        {"tab runs become one", "a\t\t\tb\tc", "a\tb\tc"},
        {"blank lines shrink to one", "a\n\n\n\nb\n\nc", "a\n\nb\n\nc"},
        {"paragraph kept", "a" + para + para + "b", "a\n\nb"},
        {"trimmed", "  \n a b \n\n", "a b"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ReflowForTranslation(c.in), c.out) << c.name;
    }
}

TEST(TranslationReflow, LongSelectionsAreCutToTwoThousandCharacters) {
    const QString text = QString(3000, QLatin1Char('x'));
    EXPECT_EQ(ReflowForTranslation(text), QString(kTranslateLimit, QLatin1Char('x')));
    EXPECT_EQ(kTranslateLimit, 2000);
    // Blanks trimmed first, so the cut keeps 2000 characters of text.
    EXPECT_EQ(ReflowForTranslation("   " + text).size(), 2000);
    // A character outside the basic plane at the cut is not halved.
    const QString wide = QString(1999, QLatin1Char('x')) + QString::fromUtf8("\xf0\x9f\x98\x80") +
                         QString(100, QLatin1Char('y'));
    const QString cut = ReflowForTranslation(wide);
    EXPECT_EQ(cut.size(), 1999);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

}  // namespace
