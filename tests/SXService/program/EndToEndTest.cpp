// The index service end to end: the real sxservice indexes a folder holding one
// document of each kind it reads (committed office and PDF fixtures, and texts in
// several encodings, Chinese text, a zip with a nested zip, a rendered image read
// through OCR and a mind map, all written here), and searches over the data root's
// index databases find each document by a word it holds, with every search type,
// and by no word it lacks. Edits, renames and removals reach the index through the
// watcher. An index database whose bytes were overwritten while the service was
// stopped is rebuilt at the next start.
#include "ServiceProgramTest.h"

#include <signal.h>

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextCodec>
#include <vector>

#include "ArchiveFixture.h"
#include "DataRootSearches.h"
#include "IndexingDone.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "search/Search.h"
#include "search/SearchCallBack.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"

namespace {

constexpr int kIndexingMs = 90000;
constexpr int kSearchMs = 60000;
// A word no document holds.
const char kAbsentWord[] = "zebraabsentword";

// Collects one volume search's hit ids; the engine calls from its search threads.
class HitCollector final : public ISearchCallBack {
public:
    explicit HitCollector(qint64 id) : m_id(id) {}
    qint64 GetSearchId() override { return m_id; }
    void OnResultRows(const QList<CSearchHit>& rows) override {
        QMutexLocker locker(&m_mutex);
        for (const CSearchHit& hit : rows) {
            m_ids << hit.fileId;
        }
    }
    void OnRowCount(int) override {}
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override { m_finished.storeRelease(1); }
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int) override {}

    bool Finished() const { return m_finished.loadAcquire() == 1; }
    QList<qint64> Ids() {
        QMutexLocker locker(&m_mutex);
        return m_ids;
    }

private:
    qint64 m_id;
    QAtomicInt m_finished{0};
    QMutex m_mutex;
    QList<qint64> m_ids;
};

// One document of the corpus: its path below the tree (for an archive member, the
// path the index shows) and the words that find it.
struct Document {
    QString path;
    QString marker;   // a word only this document holds
    QString chinese;  // for Chinese texts: a word only this document holds
    QString before = QStringLiteral("heading");  // the word right before marker
};

QByteArray Utf16WithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

bool RenderImage(const QString& png, const QStringList& lines) {
    QProcess render;
    render.start(QStringLiteral(SX_OCR_RENDER_TEXT), QStringList{png, QStringLiteral("0")} + lines);
    return render.waitForFinished(30000) && render.exitCode() == 0;
}

class EndToEndTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        IndexEveryTypeBelowTree();
    }

    void TearDown() override {
        CloseSearches();
        CServiceProgramTest::TearDown();
    }

    // Every file type the store knows is indexed below the tree, except one no
    // test document has, which keeps "/" out: so only the tree is walked.
    void IndexEveryTypeBelowTree() {
        QStringList types;
        GetFileTypeList(types, false, true);
        const QString keepsRootOut = QStringLiteral(".wps");
        ASSERT_TRUE(types.removeOne(keepsRootOut));
        // Kinds the store lists only once a user adds them.
        types << QStringList{".rtf", ".html", ".epub", ".mm", ".zip", ".png"};
        types.removeDuplicates();
        IndexTypesBelowTree(types);
        CIndexRule excluded;
        excluded.Set(IndexRuleExclude, {QStringLiteral("/")});
        ASSERT_TRUE(SetFileTypeRule(keepsRootOut, excluded.ToXml()));
    }

    QString Tree(const QString& name) const { return m_tree + "/" + name; }

    void CopyFixture(const QString& from, const QString& name, const QString& marker) {
        ASSERT_TRUE(QFile::copy(from, Tree(name))) << from.toStdString();
        m_docs.push_back({Tree(name), marker, QString()});
        if (name.endsWith(QLatin1String(".pptx"))) {
            // The slides say "... a fixture for the <marker> extractor."
            m_docs.back().before = QStringLiteral("the");
        }
    }

    void WriteDocument(const QString& name, const QByteArray& bytes, const QString& marker,
                       const QString& chinese = QString()) {
        ASSERT_TRUE(sxtest::WriteFile(Tree(name), bytes));
        m_docs.push_back({Tree(name), marker, chinese});
    }

    // One document of each kind; most texts start "Serlix heading <marker>".
    void MakeCorpus() {
        const QString office = QStringLiteral(SX_OFFICE_FIXTURES "/sample.");
        for (const char* ext : {"docx", "doc", "xlsx", "pptx", "odt", "rtf", "html", "epub"}) {
            const QString suffix = QLatin1String(ext);
            CopyFixture(office + suffix, "office." + suffix, "serlix" + suffix + "word");
        }
        CopyFixture(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"), "paper.pdf", "serlixpdfword");
        WriteDocument("plain.txt", "Serlix heading utfeightword and more words\n", "utfeightword");
        WriteDocument("wide.txt", Utf16WithBom("Serlix heading utfsixteenword 灯塔报告\n"),
                      "utfsixteenword", QStringLiteral("灯塔"));
        QTextCodec* gbk = QTextCodec::codecForName("GBK");
        ASSERT_NE(gbk, nullptr);
        WriteDocument(
            "legacy.txt",
            gbk->fromUnicode(QStringLiteral(
                "Serlix heading gbkmarkerword\n夏天的池塘里蜻蜓飞来飞去，荷花开得正好。\n")),
            "gbkmarkerword", QStringLiteral("蜻蜓"));
        WriteDocument(
            "chinese.txt",
            QStringLiteral("Serlix heading hanziword\n大熊猫在竹林里慢慢地吃竹子。\n").toUtf8(),
            "hanziword", QStringLiteral("熊猫"));
        WriteDocument("map.mm",
                      "<map version=\"1.0.1\"><node TEXT=\"Serlix heading mindmapword\">"
                      "<node TEXT=\"branch leaf\"/></node></map>\n",
                      "mindmapword");
        MakeArchive();
        // Three lines: images of a few kilobytes are not worth recognising.
        ASSERT_TRUE(RenderImage(Tree("scan.png"), {"Serlix heading penguin",
                                                   "The quick brown fox jumps over the lazy dog",
                                                   "Pack my box with five dozen liquor jugs"}));
        ASSERT_GT(QFileInfo(Tree("scan.png")).size(), 12 * 1024);
        m_docs.push_back({Tree("scan.png"), QStringLiteral("penguin"), QString()});
    }

    // bundle.zip holds outer.txt and inner.zip, which holds deep.txt.
    void MakeArchive() {
        const QString inner = sxtest::MakeTempDir(QStringLiteral("zipwork")) + "/inner.zip";
        ASSERT_TRUE(sxtest::WriteArchive(inner, sxtest::ArchiveKind::Zip,
                                         {{"deep.txt", "Serlix heading zipdeepword\n"}}));
        ASSERT_TRUE(sxtest::WriteArchive(Tree("bundle.zip"), sxtest::ArchiveKind::Zip,
                                         {{"outer.txt", "Serlix heading zipouterword\n"},
                                          {"inner.zip", sxtest::ReadFile(inner)}}));
        m_docs.push_back({Tree("bundle.zip/outer.txt"), "zipouterword", QString()});
        m_docs.push_back({Tree("bundle.zip/inner.zip/deep.txt"), "zipdeepword", QString()});
    }

    void CloseSearches() {
        for (const auto& search : m_searches) {
            search->Close();
        }
        m_searches.clear();
    }

    // One search per index database of the data root, opened afresh.
    void OpenSearches() {
        CloseSearches();
        m_searches = LoadDataRootSearches(
            &m_owner, [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
        ASSERT_FALSE(m_searches.empty());
    }

    // The sorted paths of every hit of pattern over all volumes.
    QStringList Paths(int type, const QString& pattern) {
        std::vector<std::unique_ptr<HitCollector>> collectors;
        const qint64 id = ++m_searchId;
        for (const auto& search : m_searches) {
            collectors.push_back(std::make_unique<HitCollector>(id));
            search->Search(pattern, "*", "*", "*", type, false, collectors.back().get());
        }
        const bool ended = sxtest::WaitUntil(
            [&collectors] {
                for (const auto& collector : collectors) {
                    if (!collector->Finished()) {
                        return false;
                    }
                }
                return true;
            },
            kSearchMs);
        EXPECT_TRUE(ended) << pattern.toStdString();
        QStringList paths;
        for (size_t i = 0; ended && i < collectors.size(); ++i) {
            for (qint64 fileId : collectors[i]->Ids()) {
                QString path;
                EXPECT_TRUE(m_searches[i]->GetFilePath(fileId, path, true, true));
                paths << path;
            }
        }
        if (!ended) {
            for (const auto& search : m_searches) {
                search->Cancel(id);
            }
        }
        paths.sort();
        return paths;
    }

    // True once a word search for word finds exactly paths (the index writer
    // commits on its own timer, so a finished sync may show a moment later).
    bool WaitForWord(const QString& word, const QStringList& paths) {
        return sxtest::WaitUntil([&] { return Paths(0, word) == paths; }, kSearchMs);
    }

    // Every search type finds each document by its words, and nothing by a word
    // no document holds.
    void ExpectEveryDocumentFound() {
        for (const Document& doc : m_docs) {
            const QStringList only{doc.path};
            const std::string name = doc.path.toStdString();
            EXPECT_EQ(Paths(0, doc.marker), only) << name;
            EXPECT_EQ(Paths(0, doc.marker.left(doc.marker.size() - 2)), only) << name;
            EXPECT_EQ(Paths(1, doc.before + " " + doc.marker), only) << name;
            EXPECT_EQ(Paths(1, doc.marker + " " + doc.before), QStringList()) << name;
            EXPECT_EQ(Paths(2, doc.marker + " !" + kAbsentWord), only) << name;
            EXPECT_EQ(Paths(2, doc.marker + " & " + kAbsentWord), QStringList()) << name;
            EXPECT_EQ(Paths(4, doc.before + "\\s+" + doc.marker), only) << name;
            if (!doc.chinese.isEmpty()) {
                for (int type : {0, 1, 2, 4}) {
                    EXPECT_EQ(Paths(type, doc.chinese), only) << name << " type " << type;
                }
            }
        }
        for (int type : {0, 1, 2, 4}) {
            EXPECT_EQ(Paths(type, kAbsentWord), QStringList()) << type;
        }
        // Words of the web page's style, script and comment are no text of it.
        EXPECT_EQ(Paths(0, QStringLiteral("hiddenscriptword")), QStringList());
        EXPECT_EQ(Paths(0, QStringLiteral("hiddenstyleword")), QStringList());
        // An "or" of two markers finds both documents.
        EXPECT_EQ(Paths(2, QStringLiteral("serlixdocxword | mindmapword")),
                  QStringList({Tree("map.mm"), Tree("office.docx")}));
    }

    std::vector<Document> m_docs;
    HitCollector m_owner{0};  // outlives the searches it was given to
    std::vector<std::unique_ptr<CSearch>> m_searches;
    qint64 m_searchId = 0;
};

TEST_F(EndToEndTest, FindsEveryKindOfDocumentAndFollowsChanges) {
    MakeCorpus();
    ASSERT_FALSE(HasFailure());
    auto service = StartForeground();
    ASSERT_TRUE(SyncFolderAndWait(m_tree, kIndexingMs));
    OpenSearches();
    ASSERT_FALSE(HasFailure());
    // The writer commits on its timer: documents extracted late show a commit later.
    for (const Document& doc : m_docs) {
        ASSERT_TRUE(WaitForWord(doc.marker, {doc.path})) << doc.path.toStdString();
    }
    ExpectEveryDocumentFound();

    // An edit, a rename and a removal reach the index through the watcher.
    const int before = RenewGeneration();
    ASSERT_TRUE(sxtest::WriteFile(Tree("plain.txt"), "Serlix heading rewrittenword\n"));
    ASSERT_TRUE(QFile::rename(Tree("map.mm"), Tree("renamed.mm")));
    ASSERT_TRUE(QFile::remove(Tree("legacy.txt")));
    EXPECT_TRUE(sxtest::WaitUntil([before] { return RenewGeneration() > before; }, kIndexingMs));
    EXPECT_TRUE(WaitForWord(QStringLiteral("rewrittenword"), {Tree("plain.txt")}));
    EXPECT_TRUE(WaitForWord(QStringLiteral("utfeightword"), {}));
    EXPECT_TRUE(WaitForWord(QStringLiteral("mindmapword"), {Tree("renamed.mm")}));
    EXPECT_TRUE(WaitForWord(QStringLiteral("gbkmarkerword"), {}));
    EXPECT_EQ(Paths(0, QStringLiteral("蜻蜓")), QStringList());
    // The other documents stay as they were.
    EXPECT_EQ(Paths(0, QStringLiteral("serlixpdfword")), QStringList{Tree("paper.pdf")});
}

// How an index database is damaged: bytes from offset on (to the end when length
// is negative) overwritten with a pattern.
struct Damage {
    const char* what;
    qint64 offset;
    qint64 length;
};

bool Overwrite(const QString& file, const Damage& damage) {
    QFile index(file);
    if (!index.open(QIODevice::ReadWrite)) {
        return false;
    }
    const qint64 length = damage.length < 0 ? index.size() - damage.offset : damage.length;
    QByteArray garbage(int(length), '\0');
    for (int i = 0; i < garbage.size(); ++i) {
        garbage[i] = char((i * 131 + 7) & 0xFF);
    }
    return index.seek(damage.offset) && index.write(garbage) == garbage.size();
}

QStringList IndexFiles() {
    QStringList files;
    const QDir folder(GetIndexFolder());
    for (const QString& name : folder.entryList({"*" + QString::fromLatin1(kIndexFileSuffix)})) {
        files << folder.filePath(name);
    }
    return files;
}

TEST_F(EndToEndTest, DamagedIndexIsRebuiltAtTheNextStart) {
    WriteDocument("first.txt", "Serlix heading firstword\n", "firstword");
    WriteDocument("second.txt", "Serlix heading secondword\n", "secondword");
    const Damage kDamages[] = {
        {"the first page", 0, 4096},
        {"every page after the first", 4096, -1},
    };
    ASSERT_TRUE(LaunchService());
    ASSERT_TRUE(SyncFolderAndWait(m_tree, kIndexingMs));
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // Stopped hard, as a crash or power loss would: the damage is what counts.
        ASSERT_EQ(::kill(pid_t(LockPid()), SIGKILL), 0);
        ASSERT_TRUE(WaitForNoServiceLeft());
        const QStringList files = IndexFiles();
        ASSERT_FALSE(files.isEmpty());
        for (const QString& file : files) {
            ASSERT_TRUE(Overwrite(file, damage)) << file.toStdString();
        }
        ASSERT_NE(RunProgram(QStringLiteral(SX_INDEX_CHECK_PROGRAM), files).exitCode, 0);

        ASSERT_TRUE(LaunchService());
        ASSERT_TRUE(SyncFolderAndWait(m_tree, kIndexingMs));
        OpenSearches();
        EXPECT_TRUE(WaitForWord(QStringLiteral("firstword"), {Tree("first.txt")}));
        EXPECT_TRUE(WaitForWord(QStringLiteral("secondword"), {Tree("second.txt")}));
        CloseSearches();
        EXPECT_EQ(RunProgram(QStringLiteral(SX_INDEX_CHECK_PROGRAM), IndexFiles()).exitCode, 0);
    }
    // The first start made the file; each later one replaced a damaged file.
    EXPECT_EQ(LogCount(QStringLiteral("Remove index file")), 2);
}

}  // namespace
