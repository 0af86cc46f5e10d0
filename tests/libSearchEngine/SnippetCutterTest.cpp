// Cutting the context of a hit: sentence and word cuts with their weights and
// terminators, the snippet pair (NFC, the hit's own line, ellipses) and the fragment
// pair (raw window, 1.8 × threshold), CJK text, and surrogate pairs at the window's
// borders. Sentences are joined with one space where the text had white space.
#include <gtest/gtest.h>

#include <QString>

#include "QtPrinters.h"
#include "search/SnippetCutter.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The hit is the first "HIT" of text.
struct HitCase {
    const char* text;
    int length;
    const char* before;
    const char* after;
};

int HitStart(const QString& text) {
    return text.indexOf(QStringLiteral("HIT"));
}

int HitEnd(const QString& text) {
    return HitStart(text) + 3;
}

using Context = QString (*)(const QString& text, int pos, int length);

template <size_t N>
void ExpectContexts(Context before, Context after, const HitCase (&cases)[N]) {
    for (const HitCase& c : cases) {
        const QString text = U(c.text);
        EXPECT_EQ(before(text, HitStart(text), c.length), U(c.before)) << c.text;
        EXPECT_EQ(after(text, HitEnd(text), c.length), U(c.after)) << c.text;
    }
}

// A cut of text from its start (or its end) up to limit.
struct CutCase {
    const char* text;
    bool fromEnd;
    int limit;
    const char* expected;
};

using Cut = QString (*)(const QString& text, bool fromEnd, int limit);

template <size_t N>
void ExpectCuts(Cut cut, const CutCase (&cases)[N]) {
    for (const CutCase& c : cases) {
        EXPECT_EQ(cut(U(c.text), c.fromEnd, c.limit), U(c.expected))
            << c.text << " fromEnd=" << c.fromEnd << " limit=" << c.limit;
    }
}

}  // namespace

TEST(SnippetCutterTest, CutSentencesTakesWholeSentencesFromEitherEnd) {
    const CutCase cases[] = {
        {"One sentence. Two sentence! Three? Four", false, 5, "One sentence."},
        {"One sentence. Two sentence! Three? Four", false, 20, "One sentence. Two sentence!"},
        {"One sentence. Two sentence! Three? Four", true, 5, "Three? Four"},
        // short sentences are joined with the space the text had between them
        {"Go now. Stop here.", false, 100, "Go now. Stop here."},
        {"Go now.   Stop here.", true, 100, "Go now. Stop here."},
        // a decimal number and initials stay inside their sentence
        {"Pi is 3.14 today. Mr. J. Smith went home. Done.", false, 5, "Pi is 3.14 today."},
        {"Pi is 3.14 today. Mr. J. Smith went home. Done.", true, 5, "J. Smith went home. Done."},
        {"Él vino con Ö. Braun ayer.", false, 5, "Él vino con Ö. Braun ayer."},
        {"Él vino con o. Braun ayer.", false, 5, "Él vino con o."},
        // a line break is a boundary; only a terminator completes the sentence
        {"Note (a)\nNext line", false, 3, "Note (a)"},
        {"Note a\nNext line", false, 3, "Note a Next line"},
        // CJK sentences follow each other without a space
        {"你好。再见。我们走吧！", false, 5, "你好。再见。"},
        {"你好。再见。我们走吧！", true, 3, "我们走吧！"},
        {"第一章。第二章！（注）结束", true, 3, "第二章！（注）结束"},
        {"", false, 10, ""},
        {"   ", true, 10, ""},
    };
    ExpectCuts(CutSentences, cases);
}

TEST(SnippetCutterTest, CutWordsWeighsLatinWordsOneAndOtherPiecesByLength) {
    const CutCase cases[] = {
        {"alpha beta gamma delta", false, 3, "alpha beta"},
        {"alpha beta gamma delta", true, 3, "gamma delta"},
        {"alpha beta gamma delta", false, 100, "alpha beta gamma delta"},
        // a number is one word; a word with an accent counts its characters
        {"3.14159 is pi", false, 1, "3.14159"},
        {"café au lait", false, 4, "café"},
        {"café au lait", false, 5, "café "},
        // a CJK word counts its characters
        {"我们今天去北京大学", false, 4, "我们今天"},
        {"我们今天去北京大学", true, 3, "北京大学"},
        // an emoji (a surrogate pair) is never split and weighs 2
        {"ok 😀😀 go", false, 3, "ok 😀"},
        {"ok 😀😀 go", true, 3, "😀 go"},
        {"😀😀😀", true, 1, "😀"},
        // at least one piece is taken
        {"alpha beta", false, 0, "alpha"},
        {"", false, 5, ""},
    };
    ExpectCuts(CutWords, cases);
}

TEST(SnippetCutterTest, SnippetContextsFollowTheHitsLine) {
    const HitCase cases[] = {
        // near the start and the end the text is returned unchanged
        {"Short one HIT and the end.", 40, "Short one ", " and the end."},
        // a line break next to the hit gives an empty context
        {"A first line of some words\nHIT at line start, then more words follow here", 10, "",
         " at line start, then more ..."},
        {"Some words lead to the last HIT\nnext line with words", 10,
         "...  words lead to the last ", ""},
        // only the hit's line is used
        {"Earlier line. More of it\nLater HIT words\nNext line", 5, "Later ", " words"},
        // a long sentence is cut to its last (first) words with an ellipsis; the cut
        // may end on a space (callers simplify the whole snippet)
        {"w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 w15 w16 w17 w18 HIT "
         "x01 x02 x03 x04 x05 x06 x07 x08 x09 x10 x11 x12 x13 x14 x15 x16",
         10, "...  w14 w15 w16 w17 w18 ", " x01 x02 x03 x04 x05  ..."},
        // two short sentences fit and are joined with one space
        {"Aaaa bbbb. Go now. Stop here. HIT Then go. Now stop. Tail words of text", 12,
         "Go now. Stop here. ", " Then go. Now stop."},
        // the context is normalised to NFC (e + combining acute becomes é)
        {"Word and more cafe\xCC\x81 HIT cafe\xCC\x81 more words and text", 4, "... café ",
         " café ..."},
        // a tab or U+0006 next to the hit gives one space
        {"Lead words here\tHIT\x06tail words here and more", 5, "ead words here ",
         " \x06tail words  ..."},
        // CJK: no spaces are invented between sentences
        {"第一句话很长。第二句。HIT第三句。第四句话很长很长。", 5, "... 。第二句。",
         "第三句。第 ..."},
    };
    ExpectContexts(SnippetBefore, SnippetAfter, cases);
}

TEST(SnippetCutterTest, FragmentContextsUseTheRawWindow) {
    const HitCase cases[] = {
        // a hit at the start or the end of the text has no context on that side
        {"HIT", 10, "", ""},
        {"HIT and then a tail", 10, "", " and then a tail"},
        // line breaks are only white space here
        {"Line one words\nHIT\nline two words", 10, "Line one words ", " line two words"},
        // a sentence up to 1.8 × length stays whole (a snippet would cut it)
        {"Intro. Here comes a sentence HIT and there goes some more. Next", 16,
         "Here comes a sentence ", " and there goes some more."},
        // longer than 1.8 × length: cut to words with an ellipsis
        {"w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 HIT x01 x02 x03 x04 x05 x06 x07 "
         "x08 x09 x10 x11",
         6, "...  w10 w11 w12 ", " x01 x02 x03  ..."},
        // every Unicode space next to the hit gives one space
        {"Lead words\xC2\xA0HIT\xE3\x80\x80tail words", 20, "Lead words ", " tail words"},
        {"前文很长很长的一句话。短句。HIT后文。另一句很长很长的话。", 10,
         "前文很长很长的一句话。短句。", "后文。另一句很长很长的话。"},
        {"前文很长很长的一句话。短句。HIT后文。另一句很长很长的话。", 5, "... 话。短句。",
         "后文。另一句 ..."},
    };
    ExpectContexts(FragmentBefore, FragmentAfter, cases);
}

TEST(SnippetCutterTest, ZeroLengthGivesEmptyContexts) {
    const QString text = QStringLiteral("Some words before HIT and some after");
    EXPECT_EQ(SnippetBefore(text, HitStart(text), 0), QString());
    EXPECT_EQ(SnippetAfter(text, HitEnd(text), 0), QString());
    EXPECT_EQ(FragmentBefore(text, HitStart(text), 0), QString());
    EXPECT_EQ(FragmentAfter(text, HitEnd(text), 0), QString());
    // positions outside the text are held to it
    EXPECT_EQ(FragmentAfter(text, text.size() + 5, 10), QString());
    EXPECT_EQ(FragmentBefore(text, -3, 10), QString());
}

// The window of 3 × length units never begins or ends inside a surrogate pair, even
// when the sentence cut keeps the whole window (white space collapses).
TEST(SnippetCutterTest, WindowBordersNeverSplitASurrogatePair) {
    const QString spaces(12, QLatin1Char(' '));
    // length 5: the window of 15 units would start (end) on the second unit of an emoji
    const QString before = U("😀😀") + spaces + QStringLiteral("HIT");
    const QString after = QStringLiteral("HIT") + spaces + U("😀😀 tail");
    struct Case {
        QString result;
        QString expected;
    };
    const Case cases[] = {
        {SnippetBefore(before, HitStart(before), 5), U("😀 ")},
        {FragmentBefore(before, HitStart(before), 5), U("😀 ")},
        {SnippetAfter(after, HitEnd(after), 5), U(" 😀")},
        {FragmentAfter(after, HitEnd(after), 5), U(" 😀")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
        EXPECT_TRUE(c.result.isValidUtf16());
    }
}
