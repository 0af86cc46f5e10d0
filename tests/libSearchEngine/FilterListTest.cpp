// Filter lists and the filter conditions built from them: the match-everything test,
// list trimming, the shape of each condition, and which documents a search keeps
// under folder, name and extension filters, hostile ones included, in a real index
// table whose statement carries the conditions in its text.
#include "search/FilterList.h"

#include <gtest/gtest.h>

#include <QDir>

#include "QtPrinters.h"
#include "SearchTableFixture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "search/FilterClauses.h"
#include "search/SqlLiteral.h"

namespace {

// The comparison is exact, with no trimming or splitting. The condition builders accept more: an
// empty text fails here, yet ConditionShapes shows it building a condition that matches
// everything.
TEST(FilterListTest, MatchAllIsExactlyStarOrStarDotStar) {
    const std::pair<const char*, bool> kCases[] = {
        {"*", true},     {"*.*", true}, {"**", false}, {"*.", false},
        {"*.* ", false}, {" *", false}, {"", false},   {"*;*", false},
    };
    for (const auto& [filter, all] : kCases) {
        EXPECT_EQ(IsMatchAllPattern(QString::fromLatin1(filter)), all) << "'" << filter << "'";
    }
}

TEST(FilterListTest, TrimStringListTrimsAndOptionallyDropsBlanks) {
    const QStringList input = {" a ", "", "  ", "b"};
    // TrimStringList changes its argument in place, so each call gets its own copy of the input.
    QStringList kept = input;
    TrimStringList(kept, true);
    EXPECT_EQ(kept, QStringList({"a", "b"}));
    QStringList trimmed = input;
    // Without dropping, blanks become empty strings and the four entries keep their positions.
    TrimStringList(trimmed, false);
    EXPECT_EQ(trimmed, QStringList({"a", "", "", "b"}));
    QStringList empty;
    TrimStringList(empty, true);
    EXPECT_TRUE(empty.isEmpty());
    QStringList blanks = {" ", "\t", ""};
    TrimStringList(blanks, true);
    EXPECT_TRUE(blanks.isEmpty());
}

TEST(FilterListTest, SqlLiteralsDoubleQuotesAndEscapeLikeWildcards) {
    EXPECT_EQ(SqlQuote(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    // The NUL is dropped because SQLite stops reading statement text at one, which would cut the
    // statement inside the literal.
    EXPECT_EQ(SqlQuote(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
              QStringLiteral("'ab'"));
    // The backslash is the escape sign, so it is doubled too; otherwise a backslash in a file name
    // would change the meaning of the character after it.
    EXPECT_EQ(EscapeLike(QStringLiteral("50%_a\\b")), QStringLiteral("50\\%\\_a\\\\b"));
}

TEST(FilterListTest, ConditionShapes) {
    // Name and folder filters that exclude nothing become the SQL constant 1, which is always
    // true. The extension filter uses * for the same purpose, as the next loop checks.
    for (const char* all : {"*", "*.*", "", ";;"}) {
        EXPECT_EQ(BuildNameFilter(QString::fromLatin1(all)), QStringLiteral("1")) << all;
        EXPECT_EQ(BuildFolderFilter(QString::fromLatin1(all)), QStringLiteral("1")) << all;
    }
    // Semicolon, bar and full-width semicolon all separate entries. Entries left empty after
    // trimming and removal of the leading dot don't count, so a lone dot also means every
    // extension.
    for (const char* all : {"*", "*.*", "", ";;", " ; | ；", "*.*;*", "."}) {
        EXPECT_EQ(BuildExtFilter(QString::fromUtf8(all)), QStringLiteral("*")) << all;
    }
    // Each entry loses its leading "*." or ".", is put in lower case and is wrapped in double
    // quotes.
    EXPECT_EQ(BuildExtFilter(QStringLiteral("*.Doc; .PDF")), QStringLiteral("\"doc\",\"pdf\""));
    EXPECT_EQ(BuildExtFilter(QString::fromUtf8("txt|md；Rtf")),
              QStringLiteral("\"txt\",\"md\",\"rtf\""));
    // Inside the double quotes, a double quote and a backslash each get a backslash in front,
    // while a single quote stays as it is.
    EXPECT_EQ(BuildExtFilter(QStringLiteral("a\"b;c\\d;e'f")),
              QStringLiteral("\"a\\\"b\",\"c\\\\d\",\"e'f\""));
    // Two folders give one OR inside a single pair of parentheses. AND binds tighter than OR in
    // SQL, so the parentheses keep both folders together when other conditions are joined on.
    const QString two = BuildFolderFilter(QStringLiteral("/no/such/a;/no/such/b"));
    EXPECT_TRUE(two.startsWith(QLatin1String(" (path LIKE"))) << two.toStdString();
    EXPECT_TRUE(two.endsWith(QLatin1String(") "))) << two.toStdString();
    EXPECT_EQ(two.count(QLatin1String(" OR ")), 1);
    for (const char* condition : {"1", "*"}) {
        EXPECT_TRUE(IsMatchAllClause(QString::fromLatin1(condition)));
    }
    // Only the exact texts 1 and * count. A quoted star is a list holding the extension "*", not
    // the sign for all extensions.
    for (const char* condition : {"", " 1", "*.*", "\"*\""}) {
        EXPECT_FALSE(IsMatchAllClause(QString::fromLatin1(condition)));
    }
}

// Every document holds the word "report"; each case lists the documents that a search
// for it keeps under the given filters.
class FilterSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = sxtest::MakeTempDir(QStringLiteral("tree"));
        // The folders are really created on disk, while the documents are only added to the table.
        // A backslash or double quote within a folder name needs a file system that allows it, as
        // on Linux.
        for (const char* dir : {"dev/sub", "devel", "it's", "pct", "back\\slash", "quote\"d"}) {
            ASSERT_TRUE(QDir(m_root).mkpath(QString::fromLatin1(dir)));
        }
        // Some entries are near misses: devel shares its first letters with dev, and 50xyoff.txt
        // fits 50%_off.txt if % and _ act as LIKE wildcards (% takes x, _ takes y).
        for (const char* doc :
             {"dev/a.txt", "devel/b.txt", "it's/c.txt", "pct/50%_off.txt", "pct/50xyoff.txt",
              "back\\slash/f.txt", "dev/sub/g.pdf", "quote\"d/h.doc", "dev/sub/年报.txt"}) {
            m_table.Add(Path(doc), QStringLiteral("annual report"));
        }
    }

    QString Path(const char* relative) const {
        return m_root + QLatin1Char('/') + QString::fromUtf8(relative);
    }

    QStringList Paths(std::initializer_list<const char*> relatives) const {
        QStringList paths;
        for (const char* relative : relatives) {
            paths << Path(relative);
        }
        // Sorted so that a test may list its documents in any order. Search results are compared
        // as they come, so they have to arrive in this order too.
        paths.sort();
        return paths;
    }

    // Runs the search with the filters inserted into the statement (and once more with
    // the extension list bound); both must agree.
    QStringList Search(const QString& folders, const QString& names, const QString& exts) {
        QStringList inText;
        QStringList bound;
        QString error;
        const QString folder = BuildFolderFilter(folders);
        const QString name = BuildNameFilter(names);
        const QString ext = BuildExtFilter(exts);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can't be used in a
        // function that returns a value.
        EXPECT_TRUE(m_table.Find(QStringLiteral("report*"), folder, name, ext, inText, error))
            << error.toStdString();
        EXPECT_TRUE(m_table.Find(QStringLiteral("report*"), folder, name, ext, bound, error, true))
            << error.toStdString();
        EXPECT_EQ(inText, bound);
        return inText;
    }

    QString m_root;
    sxtest::SearchTable m_table;
};

// An absolute folder selects everything below it at any depth, but not siblings such as devel. A
// trailing slash or a ".." step makes no difference: dev/sub/.. selects the same three documents
// as dev.
TEST_F(FilterSearchTest, FoldersMatchWholePathComponents) {
    const QString all = QStringLiteral("*");
    const QStringList dev = Paths({"dev/a.txt", "dev/sub/g.pdf", "dev/sub/年报.txt"});
    EXPECT_EQ(Search(Path("dev"), all, all), dev);
    EXPECT_EQ(Search(Path("dev/"), all, all), dev);
    EXPECT_EQ(Search(Path("dev/sub/.."), all, all), dev);
    EXPECT_EQ(Search(Path("dev") + QStringLiteral(" ; ") + Path("it's"), all, all),
              Paths({"dev/a.txt", "dev/sub/g.pdf", "dev/sub/年报.txt", "it's/c.txt"}));
    EXPECT_EQ(Search(Path("back\\slash"), all, all), Paths({"back\\slash/f.txt"}));
    EXPECT_EQ(Search(Path("quote\"d"), all, all), Paths({"quote\"d/h.doc"}));
    // The root lies above all nine documents.
    EXPECT_EQ(Search(QStringLiteral("/"), all, all).size(), 9);
    // The same selection as the path-prefix rule used everywhere else.
    const QStringList everything = Search(all, all, all);
    for (const char* folder : {"dev", "dev/sub", "devel", "it's", "pct"}) {
        QStringList below;
        // Walking the full result keeps its order, so the expected list can be compared directly
        // with what Search returns.
        for (const QString& path : everything) {
            if (IsPathPrefix(Path(folder), path)) {
                below << path;
            }
        }
        EXPECT_EQ(Search(Path(folder), all, all), below) << folder;
    }
}

TEST_F(FilterSearchTest, OtherFolderTextsMatchPathEndingsLiterally) {
    const QString all = QStringLiteral("*");
    // Unescaped, this text would also find 50xyoff.txt, since % and _ would stand for x and y.
    EXPECT_EQ(Search(QStringLiteral("0%_off.txt"), all, all), Paths({"pct/50%_off.txt"}));
    EXPECT_EQ(Search(QStringLiteral("slash/f.txt"), all, all), Paths({"back\\slash/f.txt"}));
    EXPECT_EQ(Search(QStringLiteral("sub/g.pdf;b.txt"), all, all),
              Paths({"dev/sub/g.pdf", "devel/b.txt"}));
    EXPECT_EQ(Search(Path("nothing"), all, all), QStringList());
    // The single quote is doubled, so the rest stays inside the literal. If it ended the literal,
    // OR 1=1 would let every document through.
    EXPECT_EQ(Search(QStringLiteral("x' OR 1=1 --"), all, all), QStringList());
    // No path ends in a percent sign. As a wildcard it would match all nine documents, and the
    // underscore below would match a.txt.
    EXPECT_EQ(Search(QStringLiteral("%"), all, all), QStringList());
    EXPECT_EQ(Search(QStringLiteral("_.txt"), all, all), QStringList());
    // A relative text never names a folder, whatever the current directory holds.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_root));
    EXPECT_EQ(Search(QStringLiteral("dev"), all, all), QStringList());
    QDir::setCurrent(previous);
}

TEST_F(FilterSearchTest, NamesMatchTheLastComponentInAnyCase) {
    const QString all = QStringLiteral("*");
    EXPECT_EQ(Search(all, QStringLiteral("a.txt"), all), Paths({"dev/a.txt"}));
    EXPECT_EQ(Search(all, QStringLiteral("A.TXT; H.DOC"), all),
              Paths({"dev/a.txt", "quote\"d/h.doc"}));
    // Part of a name is enough, but % and _ stand for themselves, so 50xyoff.txt is left out.
    EXPECT_EQ(Search(all, QStringLiteral("50%_"), all), Paths({"pct/50%_off.txt"}));
    EXPECT_EQ(Search(all, QString::fromUtf8("年报"), all), Paths({"dev/sub/年报.txt"}));
    EXPECT_EQ(Search(all, QStringLiteral("dev"), all), QStringList());  // a folder's name
    // Pattern signs have no special meaning here: a.t* read as a glob would find a.txt, and .*
    // read as a regular expression would find everything. Search also expects Find to succeed, so
    // an unbalanced bracket must give an empty result, not an error.
    for (const char* hostile : {"(", "'", "a.t*", "[", "\\", "') OR 1=1 --", ".*"}) {
        EXPECT_EQ(Search(all, QString::fromLatin1(hostile), all), QStringList()) << hostile;
    }
}

TEST_F(FilterSearchTest, ExtensionsMatchExactlyAndNeverLeaveTheList) {
    const QString all = QStringLiteral("*");
    EXPECT_EQ(Search(all, all, QStringLiteral("PDF")), Paths({"dev/sub/g.pdf"}));
    EXPECT_EQ(Search(all, all, QStringLiteral("*.pdf;*.DOC")),
              Paths({"dev/sub/g.pdf", "quote\"d/h.doc"}));
    // Each text has to stay data within the quoted list. If its quotes were not escaped, txt","pdf
    // would become two entries and select nearly everything; t% and tx_ would find the txt files
    // if compared with LIKE.
    for (const char* hostile :
         {"pdf\"", "txt\") OR 1=1 --", "txt\",\"pdf", "a'b", "x\\y", "t%", "tx_", "\" || '"}) {
        EXPECT_EQ(Search(all, all, QString::fromLatin1(hostile)), QStringList()) << hostile;
    }
}

TEST_F(FilterSearchTest, FiltersCombine) {
    // All three conditions must hold: dev leaves three documents, and the name g leaves only
    // g.pdf, whose extension is in the list.
    EXPECT_EQ(Search(Path("dev"), QStringLiteral("g"), QStringLiteral("pdf;txt")),
              Paths({"dev/sub/g.pdf"}));
    // The only name with a b is b.txt, which lies in devel, so nothing is left.
    EXPECT_EQ(Search(Path("dev"), QStringLiteral("b"), QStringLiteral("*")), QStringList());
    // Only h.doc has another extension, so 9 - 1 = 8 documents remain.
    EXPECT_EQ(
        Search(QStringLiteral("*"), QStringLiteral("*"), QString::fromUtf8("TXT；pdf")).size(), 8);
}

}  // namespace
