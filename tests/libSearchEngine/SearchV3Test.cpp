// The programming interface's count, page and snippet requests over a real index
// written by the index writer: the folder filter on whole path components (with
// "%" and "_" in folder names), extension lists, modification-time ranges, every
// order, limit and offset, 64-bit sizes and times before 1970, the marked snippet
// with its joined runs, failures that answer empty, and the wait: the task runs on
// the global pool while the caller's thread keeps serving events (a timer fires,
// and a second request is served, during the wait).
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include "QtPrinters.h"
#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "search/PoolTaskWait.h"
#include "search/Search.h"
#include "search/SearchCallBack.h"
#include "search/SearchV3Statements.h"
#include "search/ThreadGetSnippetV3.h"

namespace {

constexpr qint64 kFiveGiB = 5LL << 30;
constexpr qint64 kAllTime = 2147483647;

struct Doc {
    const char* name;
    const char* text;
    qint64 mtime;
    qint64 size;  // 0: the text's size
};

// Folders "a" and "ab" share a prefix; "b/100%_x" holds LIKE wildcards; the last
// document's path holds the volume path of "a" inside another folder.
const Doc kDocs[] = {
    {"a/alpha.txt", "apple banana cherry", 1000, 0},
    {"a/beta.doc", "apple orange apple", 3000, 0},
    {"a/sub/gamma.pdf", "apple kiwi", 2000, 0},
    {"ab/delta.txt", "apple melon", 5000, 0},
    {"b/100%_x/eps.txt", "apple banana", 4000, 0},
    {"b/100ab_xy/zeta.txt", "apple grape", 6000, 0},
    {"b/huge.iso", "banana disc image", -86400, kFiveGiB},
};

class SearchV3Test : public sxtest::SearchIndexTest {
protected:
    void SetUp() override {
        SearchIndexTest::SetUp();
        CIndex& index = MakeIndex();
        ASSERT_TRUE(index.Open());
        for (const Doc& doc : kDocs) {
            Add(index, doc.name, doc.text, doc.mtime, doc.size);
        }
        // The "a" folder's path again, below another folder.
        Add(index, "x" + m_volume + "/a/eta.txt", "apple pear", 7000, 0);
        // A document marked removed is never found.
        Add(index, "a/removed.txt", "apple banana kiwi disc", 1500, 0);
        ASSERT_TRUE(index.RemoveFile(m_ids.value("a/removed.txt"), true));
        DestroyIndex();
        m_search = std::make_unique<CSearch>(m_volume, m_indexDir, &m_owner);
        ASSERT_TRUE(m_search->Load());
    }

    void Add(CIndex& index, const QString& name, const QString& text, qint64 mtime, qint64 size) {
        // MakeDoc writes the file; the document is made again with the size wanted.
        auto doc = MakeDoc(name, text, mtime);
        CDocFile::Fields fields;
        fields.path = doc->GetFilePath();
        fields.text = text;
        fields.modifyTime = mtime;
        fields.size = size != 0 ? size : text.toUtf8().size();
        auto file = boost::shared_ptr<CDocFile>(new CDocFile(fields));
        m_names.insert(file->GetFileId(), name);
        m_ids.insert(name, file->GetFileId());
        ASSERT_TRUE(index.AddFile(file, true)) << name.toStdString();
    }

    QString Dir(const QString& relative) const {
        return relative.isEmpty() ? m_volume : m_volume + "/" + relative;
    }

    // Names of the page's rows in their order (every row checked against its file).
    QStringList Page(const QString& pattern, const QString& dir, const QString& ext, int limit,
                     int offset, int order, qint64 begin = 0, qint64 end = kAllTime) {
        QVariantList rows;
        EXPECT_EQ(
            Search().GetSearchResultV3(rows, pattern, dir, ext, limit, offset, order, begin, end),
            0);
        QStringList names;
        for (const QVariant& row : rows) {
            const QStringList values = row.toStringList();
            EXPECT_EQ(values.size(), 4);
            const QString name = m_names.value(qint64(values.value(0).toULongLong()), "<unknown>");
            EXPECT_EQ(values.value(3), PathOf(name));
            names << name;
        }
        return names;
    }

    QHash<QString, qint64> m_ids;
};

QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

TEST_F(SearchV3Test, CountAndPageSelectByPatternFolderExtensionAndTime) {
    struct Case {
        const char* pattern;
        const char* dir;  // relative to the volume; "*" as given; "" the volume
        const char* ext;
        qint64 begin, end;
        QStringList expected;
    };
    const QString eta = "x" + m_volume + "/a/eta.txt";
    const Case cases[] = {
        {"apple",
         "*",
         "*",
         0,
         kAllTime,
         {"a/alpha.txt", "a/beta.doc", "a/sub/gamma.pdf", "ab/delta.txt", "b/100%_x/eps.txt",
          "b/100ab_xy/zeta.txt", eta}},
        {"APPLE & banana", "*.*", "*.*", 0, kAllTime, {"a/alpha.txt", "b/100%_x/eps.txt"}},
        {"banana | kiwi",
         "*",
         "*",
         -100000,
         kAllTime,
         {"a/alpha.txt", "a/sub/gamma.pdf", "b/100%_x/eps.txt", "b/huge.iso"}},
        {"apple !banana",
         "*",
         "*",
         0,
         kAllTime,
         {"a/beta.doc", "a/sub/gamma.pdf", "ab/delta.txt", "b/100ab_xy/zeta.txt", eta}},
        // a folder covers itself and what lies below it, on whole components only
        {"apple", "a", "*", 0, kAllTime, {"a/alpha.txt", "a/beta.doc", "a/sub/gamma.pdf"}},
        {"apple", "a/", "*", 0, kAllTime, {"a/alpha.txt", "a/beta.doc", "a/sub/gamma.pdf"}},
        {"apple", "a/sub", "*", 0, kAllTime, {"a/sub/gamma.pdf"}},
        {"apple", "a/alp", "*", 0, kAllTime, {}},
        {"apple", "b/100%_x", "*", 0, kAllTime, {"b/100%_x/eps.txt"}},
        {"apple", "b/100%", "*", 0, kAllTime, {}},
        {"apple", "b/100__x", "*", 0, kAllTime, {}},
        // the root selects every folder
        {"apple",
         "/",
         "txt",
         0,
         kAllTime,
         {"a/alpha.txt", "ab/delta.txt", "b/100%_x/eps.txt", "b/100ab_xy/zeta.txt", eta}},
        {"apple",
         "",
         "*.TXT;pdf",
         0,
         kAllTime,
         {"a/alpha.txt", "a/sub/gamma.pdf", "ab/delta.txt", "b/100%_x/eps.txt",
          "b/100ab_xy/zeta.txt", eta}},
        {"apple", "a", "doc|pdf", 0, kAllTime, {"a/beta.doc", "a/sub/gamma.pdf"}},
        {"apple", "a", "txt", 2000, 3000, {}},
        {"apple", "a", "*", 2000, 3000, {"a/beta.doc", "a/sub/gamma.pdf"}},
        {"apple", "*", "*", 3000, 3000, {"a/beta.doc"}},
        {"apple", "*", "doc", 0, 2999, {}},
        // values that would break a statement built by text
        {"apple", "a'; DROP TABLE FileStat; --", "x\",\"txt", 0, kAllTime, {}},
        {"apple", "*", "txt\"]'", 0, kAllTime, {}},
        {"nothing", "*", "*", 0, kAllTime, {}},
    };
    for (const Case& c : cases) {
        const QString dir =
            QString(c.dir) == "*" || QString(c.dir) == "*.*" || QString(c.dir) == "/"
                ? QString(c.dir)
                : Dir(c.dir);
        const std::string what = std::string(c.pattern) + " in " + c.dir + " ext " + c.ext;
        EXPECT_EQ(Search().GetSearchResultCountV3(c.pattern, dir, c.ext, c.begin, c.end),
                  c.expected.size())
            << what;
        EXPECT_EQ(Sorted(Page(c.pattern, dir, c.ext, 300, 0, 0, c.begin, c.end)),
                  Sorted(c.expected))
            << what;
    }
    EXPECT_EQ(Search().GetSearchResultCountV3("apple", "*", "*", 0, kAllTime), 7);
}

TEST_F(SearchV3Test, EveryOrderLimitAndOffset) {
    struct Case {
        int order, limit, offset;
        QStringList expected;
    };
    const Case cases[] = {
        {1,
         300,
         0,
         {"a/alpha.txt", "a/sub/gamma.pdf", "a/beta.doc", "b/100%_x/eps.txt", "ab/delta.txt",
          "b/100ab_xy/zeta.txt"}},
        {2,
         300,
         0,
         {"b/100ab_xy/zeta.txt", "ab/delta.txt", "b/100%_x/eps.txt", "a/beta.doc",
          "a/sub/gamma.pdf", "a/alpha.txt"}},
        {3,
         300,
         0,
         {"a/alpha.txt", "a/beta.doc", "a/sub/gamma.pdf", "ab/delta.txt", "b/100%_x/eps.txt",
          "b/100ab_xy/zeta.txt"}},
        {4,
         300,
         0,
         {"b/100ab_xy/zeta.txt", "b/100%_x/eps.txt", "ab/delta.txt", "a/sub/gamma.pdf",
          "a/beta.doc", "a/alpha.txt"}},
        {1, 2, 0, {"a/alpha.txt", "a/sub/gamma.pdf"}},
        {1, 2, 2, {"a/beta.doc", "b/100%_x/eps.txt"}},
        {1, 2, 4, {"ab/delta.txt", "b/100ab_xy/zeta.txt"}},
        {1, 2, 6, {}},
        {3, 1, 5, {"b/100ab_xy/zeta.txt"}},
    };
    // Up to time 6500: not the copy of "a" below "x".
    for (const Case& c : cases) {
        EXPECT_EQ(Page("apple", Dir("a") + "/../a/..", "*", c.limit, c.offset, c.order, 0, 6500),
                  c.expected)
            << c.order << " " << c.limit << " " << c.offset;
    }
    // Any other order is the default one (best score first), and pages of it never
    // overlap.
    const QStringList byDefault = Page("apple", Dir(""), "*", 300, 0, 0, 0, 6500);
    EXPECT_EQ(Sorted(byDefault), Sorted(cases[0].expected));
    for (int order : {0, 5, -1}) {
        EXPECT_EQ(Page("apple", Dir(""), "*", 300, 0, order, 0, 6500), byDefault) << order;
        QStringList paged;
        for (int offset = 0; offset < 6; offset += 4) {
            paged << Page("apple", Dir(""), "*", 4, offset, order, 0, 6500);
        }
        EXPECT_EQ(paged, byDefault) << order;
    }
}

TEST_F(SearchV3Test, PageRowsCarryUnsignedIdAndSixtyFourBitValues) {
    QVariantList rows;
    Search().GetSearchResultV3(rows, "disc", "*", "*", 10, 0, 0, -100000, kAllTime);
    ASSERT_EQ(rows.size(), 1);
    const QStringList row = rows.first().toStringList();
    const qint64 id = m_ids.value("b/huge.iso");
    EXPECT_EQ(row, QStringList({QString::number(quint64(id)), "-86400", QString::number(kFiveGiB),
                                PathOf("b/huge.iso")}));
    // rows are appended to what the caller had
    Search().GetSearchResultV3(rows, "disc", "*", "*", 10, 0, 0, -100000, kAllTime);
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(SearchV3Test, StatementShapesBindInTheDocumentedOrder) {
    SearchV3Request request;
    request.pattern = "apple";
    request.filterDir = "*";
    request.filterExt = "*";
    EXPECT_EQ(SearchV3StatementText(request, true, 0).count("?"), 3);
    const QString both = [&] {
        request.filterDir = "/data/x";
        request.filterExt = "txt";
        return SearchV3StatementText(request, false, 1);
    }();
    EXPECT_TRUE(both.contains("json_each('[' || ?1 || ']')")) << both.toStdString();
    EXPECT_TRUE(both.contains("BETWEEN ?2 AND ?3")) << both.toStdString();
    EXPECT_TRUE(both.contains("s.path = ?4 OR")) << both.toStdString();
    EXPECT_TRUE(both.contains("MATCH ?5")) << both.toStdString();
    EXPECT_TRUE(both.contains("LIMIT ?6 OFFSET ?7")) << both.toStdString();
    EXPECT_FALSE(both.contains("LIKE")) << both.toStdString();
    EXPECT_FALSE(both.contains("/data/x"));
}

TEST(SearchV3Folder, MatchAllValuesAndCleanFolders) {
    EXPECT_EQ(SearchV3Folder("*"), "");
    EXPECT_EQ(SearchV3Folder("*.*"), "");
    EXPECT_EQ(SearchV3Folder("/"), "");
    EXPECT_EQ(SearchV3Folder(""), "");
    EXPECT_EQ(SearchV3Folder("/home/u/"), "/home/u");
    EXPECT_EQ(SearchV3Folder("/home//u/./docs"), "/home/u/docs");
}

TEST(SnippetMarks, NeighbouringMarkedTermsJoin) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"*<<*quick*>>* *<<*brown*>>* fox", "*<<*quick brown*>>* fox"},
        {"*<<*a*>>*\t \n*<<*b*>>* *<<*c*>>*", "*<<*a b c*>>*"},
        {"*<<*苹*>>**<<*果*>>*汁", "*<<*苹果*>>*汁"},
        {"*<<*quick*>>* brown *<<*fox*>>*", "*<<*quick*>>* brown *<<*fox*>>*"},
        {"*<<*end*>>*", "*<<*end*>>*"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CThreadGetSnippetV3::JoinMarkedRuns(QString::fromUtf8(c.in)),
                  QString::fromUtf8(c.out))
            << c.in;
    }
}

class SearchV3SnippetTest : public SearchV3Test {};

TEST_F(SearchV3SnippetTest, SnippetMarksMatchedTermsAsJoinedRuns) {
    struct Case {
        const char* name;
        const char* text;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"s1.txt", "the quick brown fox jumps over the lazy dog", "quick & brown",
         "s1 the *<<*quick brown*>>* fox jumps over the lazy dog"},
        {"s2.txt", "the quick brown fox jumps over the lazy dog", "\"quick brown\" | lazy",
         "s2 the *<<*quick brown*>>* fox jumps over the *<<*lazy*>>* dog"},
        {"s3.txt", "one Quick\n\n  brown two", "quick brown", "s3 one *<<*Quick brown*>>* two"},
        {"s4.txt", "我喜欢吃苹果和香蕉", "苹果", "s4 我喜欢吃*<<*苹果*>>*和香蕉"},
    };
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (const Case& c : cases) {
        Add(index, c.name, QString::fromUtf8(c.text), 1000, 0);
    }
    DestroyIndex();
    ASSERT_TRUE(Search().Flush());
    for (const Case& c : cases) {
        QString snippet = "unchanged";
        Search().GetSnippetV3(snippet, m_ids.value(c.name), QString::fromUtf8(c.pattern));
        EXPECT_EQ(snippet, QString::fromUtf8(c.expected)) << c.name;
    }
    // the stored content starts with the base name, so the snippet may too; no row:
    // the caller's text stays
    QString snippet = "unchanged";
    Search().GetSnippetV3(snippet, m_ids.value("s1.txt"), "kiwi");
    EXPECT_EQ(snippet, "unchanged");
    Search().GetSnippetV3(snippet, 12345, "apple");
    EXPECT_EQ(snippet, "unchanged");
}

TEST_F(SearchV3Test, AFailingStatementAnswersEmptyWithoutHanging) {
    // An index file that is no database fails its first statement; a missing one
    // fails to open.
    const QString garbage = m_volume + "/garbage";
    CSearch broken(garbage, m_indexDir, &m_owner);
    ASSERT_TRUE(sxtest::WriteFile(broken.GetIndexFile(), QByteArray(8192, 'x')));
    CSearch missing(m_volume + "/nowhere", m_indexDir, &m_owner);
    for (CSearch* search : {&broken, &missing}) {
        EXPECT_EQ(search->GetSearchResultCountV3("apple", "*", "*", 0, kAllTime), 0);
        QVariantList rows;
        EXPECT_EQ(search->GetSearchResultV3(rows, "apple", "*", "*", 10, 0, 0, 0, kAllTime), 0);
        EXPECT_TRUE(rows.isEmpty());
        QString snippet = "unchanged";
        search->GetSnippetV3(snippet, m_ids.value("a/alpha.txt"), "apple");
        EXPECT_EQ(snippet, "unchanged");
    }
}

// A pattern without expression is told apart from one that finds nothing: every
// request reports kSearchSyntaxError and searches nothing, a valid one reports 0.
TEST_F(SearchV3Test, APatternWithoutExpressionReportsTheSyntaxErrorStatus) {
    struct Case {
        const char* pattern;
        int status;
        int count;  // "banana" is in alpha, eps and huge; "apple" in alpha and eps
    };
    const Case cases[] = {
        {"!apple", kSearchSyntaxError, 0},
        {" (apple ", kSearchSyntaxError, 0},
        {"!(kiwi | apple)", kSearchSyntaxError, 0},
        {"kiwi !apple", 0, 0},
        {"banana | !apple", 0, 1},
        {"!(kiwi) banana", 0, 3},
        {" banana ", 0, 3},
    };
    const qint64 alpha = m_ids.value("a/alpha.txt");
    for (const Case& c : cases) {
        int status = -1;
        EXPECT_EQ(
            Search().GetSearchResultCountV3(c.pattern, "*", "*", -kAllTime, kAllTime, &status),
            c.count)
            << c.pattern;
        EXPECT_EQ(status, c.status) << c.pattern;
        QVariantList rows;
        status = -1;
        Search().GetSearchResultV3(rows, c.pattern, "*", "*", 10, 0, 0, -kAllTime, kAllTime,
                                   &status);
        EXPECT_EQ(rows.size(), c.count) << c.pattern;
        EXPECT_EQ(status, c.status) << c.pattern;
        QString snippet = "unchanged";
        status = -1;
        Search().GetSnippetV3(snippet, alpha, c.pattern, &status);
        EXPECT_EQ(status, c.status) << c.pattern;
        if (c.status != 0) {
            EXPECT_EQ(snippet, "unchanged") << c.pattern;
        }
        QStringList fragments = {"stale"};
        status = -1;
        Search().FragmentSearchV3(fragments, alpha, c.pattern, 2, 10, &status);
        EXPECT_EQ(status, c.status) << c.pattern;
        if (c.status != 0) {
            EXPECT_TRUE(fragments.isEmpty()) << c.pattern;
        }
    }
    // The status is optional: a caller that does not ask gets the plain answers.
    EXPECT_EQ(Search().GetSearchResultCountV3("!apple", "*", "*", -kAllTime, kAllTime), 0);
}

TEST_F(SearchV3Test, TheCallerServesEventsWhileTheTaskRunsOnTheGlobalPool) {
    // Every global pool thread is held, so the task cannot finish before a timer of
    // the caller's thread fires; the timer frees the pool and serves a second request
    // inside the first one's wait.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(2);
    QSemaphore held, release;
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&] {
            held.release();
            release.tryAcquire(1, 20000);
        });
    }
    ASSERT_TRUE(held.tryAcquire(pool->maxThreadCount(), 20000));
    int nested = -1;
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        release.release(pool->maxThreadCount());
        nested = Search().GetSearchResultCountV3("banana", "*", "*", -100000, kAllTime);
    });
    EXPECT_EQ(Search().GetSearchResultCountV3("apple", Dir("a"), "*", 0, kAllTime), 3);
    EXPECT_TRUE(fired);
    EXPECT_EQ(nested, 3);
    pool->waitForDone(20000);
}

TEST(PoolTaskWait, AFinishBeforeTheWaitIsNotLostAndAFinishFromAnotherThreadEndsIt) {
    CPoolTaskWait early;
    early.Finish();
    EXPECT_TRUE(early.Wait());

    auto wait = std::make_shared<CPoolTaskWait>();
    int value = 0;
    struct Task : QRunnable {
        std::shared_ptr<CPoolTaskWait> wait;
        int* value;
        void run() override {
            *value = 42;
            wait->Finish();
        }
    };
    auto* task = new Task;
    task->wait = wait;
    task->value = &value;
    EXPECT_TRUE(wait->StartAndWait(task));
    EXPECT_EQ(value, 42);
}

}  // namespace
