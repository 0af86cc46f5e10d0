// The result list's export read back as another program reads it (openpyxl):
// every hit once in its own row, the sheet, properties, widths and header, names
// that look like formulas, links or markup kept as literal strings, archive
// members under their archive's folder; and a workbook that cannot be written
// (or is cancelled) never replaces the file already there.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <csignal>

#include "TableLookup.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "WorkbookReadBack.h"
#include "core/AppPath.h"
#include "window/ExportWriter.h"
#include "window/FileTime.h"

namespace {

using Entry = sxtest::TableLookup::Entry;

class ExportWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        m_dir = sxtest::MakeTempDir(QStringLiteral("export-writer"));
        ASSERT_FALSE(m_dir.isEmpty());
    }

    // count plain files "/data/docs/file<i>.txt" with ids from first.
    QList<CSearchHit> AddFiles(qint64 first, int count) {
        QList<CSearchHit> hits;
        for (int i = 0; i < count; ++i) {
            // The id shows in every value, which makes each row recognisable: id 1 is file1.txt
            // with the time 1700000001 and the size 1001.
            const qint64 id = first + i;
            m_lookup.Add(id, Entry{QStringLiteral("/data/docs/file%1.txt").arg(id), 1700000000 + id,
                                   1000 + id, 0, QString()});
            hits.append(CSearchHit{id, 1.0, 0});
        }
        return hits;
    }

    // Uses a new writer for each call and stores its row count even when writing fails, so m_rows
    // always belongs to the latest call.
    bool Write(const QString& path, const QString& pattern, const QList<CSearchHit>& hits) {
        CExportWriter writer(m_lookup, m_cancel);
        const bool written = writer.Write(path, pattern, hits);
        m_rows = writer.Rows();
        return written;
    }

    // The files of the test's folder: a workbook never leaves its temporary behind.
    QStringList Files() const { return QDir(m_dir).entryList(QDir::Files | QDir::Hidden); }

    QString m_dir;
    sxtest::TableLookup m_lookup;
    // Handed to each writer by Write. It starts as false for every test, because each one gets a
    // new fixture.
    std::atomic<bool> m_cancel{false};
    int m_rows = 0;
};

TEST_F(ExportWriterTest, FiveThousandHitsComeBackOnceEachWithSheetPropertiesWidthsAndHeader) {
    const QString path = m_dir + "/hits.xlsx";
    const QString pattern = QStringLiteral("annual report");
    // The organisation name is global to the process. It is changed only around this one call and
    // restored before the assertion, so a failed export cannot leave it changed for other tests.
    const QString organisation = QCoreApplication::organizationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Serlix Test Company"));
    const bool written = Write(path, pattern, AddFiles(1, 5000));
    QCoreApplication::setOrganizationName(organisation);
    ASSERT_TRUE(written);
    EXPECT_EQ(m_rows, 5000);
    EXPECT_EQ(Files(), QStringList{"hits.xlsx"});

    const QJsonObject book = sxtest::ReadWorkbook(path);
    // A workbook that cannot be read back comes as an object with an "error" entry, which is
    // printed here instead of many failing checks below.
    ASSERT_FALSE(book.contains("error")) << book["error"].toString().toStdString();
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray{"Matched Files"});
    EXPECT_EQ(book["active"].toString(), "Matched Files");
    const QJsonObject properties = book["properties"].toObject();
    EXPECT_EQ(properties["title"].toString(), path);
    EXPECT_EQ(properties["creator"].toString(), QCoreApplication::applicationName());
    EXPECT_EQ(properties["company"].toString(), "Serlix Test Company");
    EXPECT_EQ(properties["category"].toString(), pattern);
    EXPECT_EQ(properties["keywords"].toString(), pattern);
    EXPECT_EQ(properties["subject"].toString(), "File list for 'annual report'");
    EXPECT_EQ(properties["description"].toString(), "File list for 'annual report'");
    const QJsonObject widths = book["widths"].toObject();
    const struct {
        const char* column;
        double width;
    } kWidths[] = {{"A", 60}, {"B", 30}, {"C", 60}, {"D", 30}, {"E", 20}};
    for (const auto& w : kWidths) {
        // The kit stores the width with the padding Excel adds to a character count.
        EXPECT_NEAR(widths[w.column].toDouble(), w.width, 1.0) << w.column;
    }
    EXPECT_EQ(book["row1_height"].toDouble(), 20.0);
    EXPECT_EQ(book["header"].toArray(),
              (QJsonArray{"⟦1003⟧", "⟦1006⟧", "⟦1004⟧", "⟦1005⟧", "⟦1007⟧"}));
    const QJsonObject font = book["header_font"].toObject();
    EXPECT_EQ(font["name"].toString(), "Segoe UI");
    EXPECT_EQ(font["size"].toDouble(), 12.0);
    EXPECT_TRUE(font["bold"].toBool());
    EXPECT_EQ(book["header_align"].toArray(), (QJsonArray{"center", "center"}));
    // Two alignments occur in the data cells, left and right, both centred vertically.
    EXPECT_EQ(book["data_align"].toArray(),
              (QJsonArray{QJsonArray{"left", "center"}, QJsonArray{"right", "center"}}));
    EXPECT_EQ(book["data_font"].toString(), "Segoe UI");

    const QJsonArray rows = book["rows"].toArray();
    ASSERT_EQ(rows.size(), 5000);
    // Names are unique because they contain the id. 5000 rows with 5000 different names therefore
    // mean that no hit is missing and none is written twice.
    QSet<QString> names;
    for (const QJsonValue& row : rows) {
        // A row is an array of cells and each cell an array whose first item is its value and
        // whose second is its type.
        names.insert(row.toArray()[0].toArray()[0].toString());
    }
    EXPECT_EQ(names.size(), 5000);
    const QJsonArray first = rows[0].toArray();
    EXPECT_EQ(first[0].toArray()[0].toString(), "file1.txt");
    EXPECT_EQ(first[1].toArray()[0].toString(), FormatFileTime(1700000001));
    EXPECT_EQ(first[2].toArray()[0].toString(), "/data/docs");
    EXPECT_EQ(first[4].toArray()[0].toString(), formatByteSize(1001));
}

TEST_F(ExportWriterTest, NamesThatLookLikeFormulasLinksOrMarkupStayLiteralStrings) {
    // A path, the column (0 name, 2 folder) holding the text, the text.
    const struct {
        const char* path;
        int column;
        const char* text;
    } kCases[] = {
        {"/d/=1+1.txt", 0, "=1+1.txt"},
        {"/d/@x", 0, "@x"},
        {"/d/+SUM(A1).txt", 0, "+SUM(A1).txt"},
        {"/d/-rf", 0, "-rf"},
        {"/d/<i>x<i>.txt", 0, "<i>x<i>.txt"},
        // Texts with a slash are folders.
        {"/d/<b>x</b>.txt/in.txt", 2, "/d/<b>x</b>.txt"},
        {"http://x/a.txt", 2, "http://x"},
    };
    QList<CSearchHit> hits;
    int id = 0;
    for (const auto& c : kCases) {
        // Ids count up from 1 in the order of the table, and the hits are added in the same order,
        // so row i of the workbook belongs to kCases[i].
        m_lookup.Add(++id, Entry{c.path, 0, 0, 0, QString()});
        hits.append(CSearchHit{id, 1.0, 0});
    }
    const QString path = m_dir + "/literal.xlsx";
    // The pattern looks like a formula as well, because it ends up in the properties of the
    // workbook.
    ASSERT_TRUE(Write(path, QStringLiteral("=HYPERLINK(\"http://x\")"), hits));
    const QJsonObject book = sxtest::ReadWorkbook(path);
    ASSERT_FALSE(book.contains("error")) << book["error"].toString().toStdString();
    EXPECT_EQ(book["hyperlinks"].toInt(), 0);
    EXPECT_EQ(book["properties"].toObject()["keywords"].toString(), "=HYPERLINK(\"http://x\")");
    const QJsonArray rows = book["rows"].toArray();
    ASSERT_EQ(rows.size(), hits.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        for (const QJsonValue& cell : row) {
            // "s" is the type of a string cell. Every cell of the row is checked, so the time and
            // the size are written as text too.
            EXPECT_EQ(cell.toArray()[1].toString(), "s") << kCases[i].path;
        }
        EXPECT_EQ(row[kCases[i].column].toArray()[0].toString(), kCases[i].text);
    }
    // No time or size: the time 0 and the size 0.
    EXPECT_EQ(rows[0].toArray()[1].toArray()[0].toString(), "1970/01/01 00:00:00");
    EXPECT_EQ(rows[0].toArray()[4].toArray()[0].toString(), formatByteSize(0));
}

TEST_F(ExportWriterTest, MembersSitUnderTheirArchiveAndMissingPathsLeaveNoGap) {
    // The last field is the archive's path, empty for a plain file. The folder column gets the
    // archive's folder, "/home/u", and the name column the rest of the path, "a.zip/in/m.txt".
    m_lookup.Add(1, Entry{"/home/u/a.zip/in/m.txt", 0, 5, 7, "/home/u/a.zip"});
    m_lookup.Add(3, Entry{"/home/u/b.txt", 0, 5, 0, QString()});
    // Hit 2 has no path: it is left out and hit 3 takes its row.
    const QString path = m_dir + "/members.xlsx";
    ASSERT_TRUE(
        Write(path, "m", {CSearchHit{1, 1.0, 0}, CSearchHit{2, 1.0, 0}, CSearchHit{3, 1.0, 0}}));
    // Three hits went in, but only rows really written are counted.
    EXPECT_EQ(m_rows, 2);
    const QJsonArray rows = sxtest::ReadWorkbook(path)["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toArray()[0].toArray()[0].toString(), "a.zip/in/m.txt");
    EXPECT_EQ(rows[0].toArray()[2].toArray()[0].toString(), "/home/u");
    EXPECT_EQ(rows[1].toArray()[0].toArray()[0].toString(), "b.txt");
}

TEST_F(ExportWriterTest, AnEmptyResultStillWritesTheHeader) {
    const QString path = m_dir + "/empty.xlsx";
    // No hits is a success and not an error: the file is made with its five header cells and no
    // rows.
    ASSERT_TRUE(Write(path, "nothing", {}));
    const QJsonObject book = sxtest::ReadWorkbook(path);
    EXPECT_EQ(book["header"].toArray().size(), 5);
    EXPECT_TRUE(book["rows"].toArray().isEmpty());
}

// Keeps writes of this process below limit bytes while it lives (root passes
// every permission check, so a file-size limit is what makes the write fail).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        // The old limit is read first, as the destructor needs it to undo the change.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, and that is the case to be tested.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again later.
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so there is no moment in which a write
        // could still raise the signal with its default effect.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(ExportWriterTest, AWorkbookThatCannotBeWrittenLeavesTheOldFileIntact) {
    const QString path = m_dir + "/old.xlsx";
    const QByteArray old = "the export of yesterday";
    ASSERT_TRUE(sxtest::WriteFile(path, old));
    // 2000 rows make a workbook larger than the 4096 bytes allowed below, so writing has to fail
    // on the way.
    const QList<CSearchHit> hits = AddFiles(1, 2000);
    {
        // The block ends the limit before the files are read back and before the next attempts,
        // which have to fail for reasons of their own.
        const FileSizeLimit limit(4096);
        EXPECT_FALSE(Write(path, "p", hits));
    }
    EXPECT_EQ(sxtest::ReadFile(path), old);
    EXPECT_EQ(Files(), QStringList{"old.xlsx"});

    // A folder in the target's place, and a folder that does not exist.
    const QString folder = m_dir + "/folder.xlsx";
    // The folder is not empty, so it cannot be replaced by a file. Its content must still be there
    // after the failed export.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    EXPECT_FALSE(Write(folder, "p", hits));
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    EXPECT_FALSE(Write(m_dir + "/missing/new.xlsx", "p", hits));
    // Files lists no folders, so folder.xlsx does not appear and the old export is still the only
    // file.
    EXPECT_EQ(Files(), QStringList{"old.xlsx"});
}

TEST_F(ExportWriterTest, ACancelledExportKeepsTheExistingTarget) {
    const QString path = m_dir + "/kept.xlsx";
    ASSERT_TRUE(sxtest::WriteFile(path, "kept"));
    // Cancelled before the export starts, so the flag has to be looked at before the target is
    // replaced, even with only ten hits to write.
    m_cancel.store(true);
    EXPECT_FALSE(Write(path, "p", AddFiles(1, 10)));
    EXPECT_EQ(sxtest::ReadFile(path), QByteArray("kept"));
    EXPECT_EQ(Files(), QStringList{"kept.xlsx"});
}

}  // namespace
