// Text classes for query translation and word counting (see TextClassifiers.h).
#include "search/TextClassifiers.h"

#include "core/AppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QVector>

#include "search/TextBreaks.h"

namespace {

// The ASCII punctuation that separates words in a pattern, space included.
const char kPunctuation[] = "-!$%^&*()_+|~=`{}[]:\";'<>?,./ ";

// Both ends belong to the range.
struct CodeRange {
    uint from;
    uint to;
};

// The rows are scanned one by one, so their order does not affect the answer. U+4E2D falls in the
// second row, and so does the ideographic space U+3000; U+1100 is in none, so it is not CJK here.
const CodeRange kCjkRanges[] = {
    {0x2E80, 0x2FDF},    // CJK radicals, Kangxi radicals
    {0x3000, 0x9FFF},    // CJK symbols and punctuation, kana, jamo, ideographs
    {0xA700, 0xA71F},    // modifier tone letters
    {0xAC00, 0xD7AF},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFFEF},    // half-width and full-width forms
    {0x20000, 0x2A6DF},  // CJK extension B
    {0x2F800, 0x2FA1F},  // CJK compatibility ideographs supplement
};

const char kStopWordFile[] = "resources/search/stop_words.json";

QString FindStopWordFile() {
    return FindInstalledFile(kStopWordFile, QStringLiteral(SX_SEARCH_BUILD_DIR "/stop_words.json"));
}

// Fills words from the list file; leaves it empty when the file is missing or broken.
void LoadStopWords(QSet<QString>& words) {
    QFile file(FindStopWordFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isNull() || !document.isObject()) {
        return;
    }
    const QJsonObject lists = document.object();
    for (auto it = lists.constBegin(); it != lists.constEnd(); ++it) {
        // toArray gives an empty array for a value of another type, so such a member adds nothing
        // and the others still load.
        const QJsonArray list = it.value().toArray();
        for (const QJsonValue& word : list) {
            if (word.isString()) {
                words.insert(word.toString());
            }
        }
    }
}

// Walks the code points of text until visit returns false.
template <typename Visit>
void ForEachCodePoint(const QString& text, Visit visit) {
    // toUcs4 joins surrogate pairs, which lets the ranges above U+FFFF match. The whole text is
    // converted first, even when visit stops early.
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        if (!visit(codePoint)) {
            return;
        }
    }
}

}  // namespace

// The list is what makes a plain space count, since Qt classes it as a separator. Characters
// absent from it, such as '#', '@' and the backslash, are caught by isPunct. The test sees one
// UTF-16 unit, so half of a surrogate pair is never punctuation.
bool IsPunctuation(QChar c) {
    static const QString punctuation = QString::fromLatin1(kPunctuation);
    return punctuation.contains(c) || c.isPunct() || c.isSymbol();
}

bool IsCjkChar(uint codePoint) {
    for (const CodeRange& range : kCjkRanges) {
        if (codePoint >= range.from && codePoint <= range.to) {
            return true;
        }
    }
    return false;
}

bool ContainsCjk(const QString& text) {
    bool found = false;
    ForEachCodePoint(text, [&found](uint codePoint) {
        // Overwriting is enough because the walk stops at the first hit, so the last value written
        // is the answer; an empty text leaves it false.
        found = IsCjkChar(codePoint);
        return !found;
    });
    return found;
}

bool IsMixedCjk(const QString& text) {
    bool cjk = false;
    bool other = false;
    ForEachCodePoint(text, [&cjk, &other](uint codePoint) {
        (IsCjkChar(codePoint) ? cjk : other) = true;
        // The flags are only ever set, and the walk ends once both are. A space or digit counts as
        // the other kind.
        return !(cjk && other);
    });
    return cjk && other;
}

bool IsAllCjk(const QString& text) {
    bool all = true;
    ForEachCodePoint(text, [&all](uint codePoint) {
        all = IsCjkChar(codePoint);
        return all;
    });
    return all;
}

bool IsCjkvLocale() {
    static const QLocale::Language language = QLocale::system().language();
    return language == QLocale::Chinese || language == QLocale::Japanese ||
           language == QLocale::Korean || language == QLocale::Vietnamese ||
           language == QLocale::LiteraryChinese;
}

QStringList SplitWords(const QString& text, bool removeStopWords) {
    QStringList words;
    QSet<QString> stopWords;
    // The result is ignored: when no iterator can be opened nothing is visited, and the caller
    // gets an empty list.
    ForEachBreakPiece(text, BreakKind::Word, [&](int start, int end) {
        // simplified turns a piece of pure white space into an empty string, which the next test
        // drops.
        const QString word = text.mid(start, end - start).simplified();
        if (!word.isEmpty()) {
            words << word;
            if (removeStopWords && IsStopWord(word)) {
                stopWords.insert(word);
            }
        }
        return true;
    });
    if (!removeStopWords) {
        return words;
    }
    words.removeDuplicates();
    QStringList kept;
    for (const QString& word : words) {
        if (!stopWords.contains(word)) {
            kept << word;
        }
    }
    // With "the" and "of" as the stop words, "the cat of the hat" gives cat, hat. "the cat" would
    // leave only cat, so the, cat is returned instead.
    return kept.size() > 1 ? kept : words;
}

// Punctuation pieces are joined like words, so "cat, hat" becomes "cat , hat" when none of them is
// a stop word.
QString JoinWords(const QString& text) {
    return SplitWords(text, true).join(QLatin1Char(' '));
}

bool IsStopWord(const QString& word) {
    static QMutex mutex;
    static QSet<QString> words;
    // Held through both the load and the lookup, so no thread reads the set while another is
    // filling it.
    QMutexLocker lock(&mutex);
    if (words.isEmpty()) {
        LoadStopWords(words);
    }
    return words.contains(word);
}
