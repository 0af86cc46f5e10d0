// The library file as the library manager loads and writes it: the empty list
// made when there is none, a damaged file kept aside before the empty one is
// made, writes through a temporary file with mode 0600 in the 0700 private folder,
// a write that cannot happen reported; the next free id; and the share link table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "TestEnvironment.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"

namespace {

// The file tests give LoadLibraryDocument a missing, good or damaged file in a fresh folder and
// compare the reported state with what then lies on disk. SaveLibraryDocument is tried on a
// blocked path and on a good one with the same document. The id test works on parsed text alone,
// and the link tests need neither file nor document. This is the exact text, final newline
// included, that a missing and a damaged file both end up as.
constexpr char kEmptyListText[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<libraries title=\"All\"/>\n";

// The mask drops the file type, so a regular file's 0100600 reads as 0600. When stat fails the
// result is -1, which equals no mode, so a missing file fails the comparison.
int ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class LibraryFileTest : public ::testing::Test {
protected:
    // Only the folder is made; the file itself must not exist yet, as the first test relies on
    // that.
    void SetUp() override { m_path = sxtest::MakeTempDir("libfile") + "/library.xml"; }

    QStringList KeptFiles() const {
        return QFileInfo(m_path).dir().entryList({"library.xml.broken-*"}, QDir::Files);
    }

    QString m_path;
    // Loading fills this document, so its root element can be extended right after a load, as the
    // write test does.
    tinyxml2::XMLDocument m_document{true, tinyxml2::PRESERVE_WHITESPACE};
};

TEST_F(LibraryFileTest, AMissingFileBecomesTheEmptyListWrittenAtOnceAsAPrivateFile) {
    const LibraryLoadResult result = LoadLibraryDocument(m_document, m_path);
    EXPECT_EQ(result.state, LibraryLoadResult::Created);
    EXPECT_TRUE(result.writeError.isEmpty());
    EXPECT_EQ(sxtest::ReadFile(m_path), QByteArray(kEmptyListText));
    EXPECT_EQ(ModeOf(m_path), 0600);
    EXPECT_TRUE(KeptFiles().isEmpty());
    // The second load finds the file the first one wrote: the empty list must itself read as a
    // good file.
    EXPECT_EQ(LoadLibraryDocument(m_document, m_path).state, LibraryLoadResult::Loaded);
}

TEST_F(LibraryFileTest, TheLibraryFileLiesInThePrivateFolder) {
    EXPECT_EQ(QFileInfo(LibraryFilePath()).fileName(), "library.xml");
    EXPECT_EQ(ModeOf(QFileInfo(LibraryFilePath()).path()), 0700);
}

TEST_F(LibraryFileTest, ADamagedFileIsKeptAsideUnchangedBeforeTheEmptyListIsMade) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", "<?xml version=\"1.0\"?><libraries><library id=\"5\" title=\"Wor"},
        {"empty", ""},
        {"not xml", "\x01\x02 binary"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case kept, so the count of one below is this case's own. It
        // also frees the name: two cases can fall into the same second, and the pattern below
        // allows nothing after the time.
        for (const QString& kept : KeptFiles()) {
            QFile::remove(QFileInfo(m_path).dir().filePath(kept));
        }
        ASSERT_TRUE(sxtest::WriteFile(m_path, c.bytes));
        const LibraryLoadResult result = LoadLibraryDocument(m_document, m_path);
        EXPECT_EQ(result.state, LibraryLoadResult::Damaged) << c.name;
        ASSERT_EQ(KeptFiles().size(), 1) << c.name;
        EXPECT_EQ(QFileInfo(result.keptAs).fileName(), KeptFiles().first());
        EXPECT_TRUE(QFileInfo(result.keptAs)
                        .fileName()
                        .contains(QRegularExpression("^library\\.xml\\.broken-\\d{8}-\\d{6}$")))
            << result.keptAs.toStdString();
        EXPECT_EQ(sxtest::ReadFile(result.keptAs), c.bytes) << c.name;
        EXPECT_EQ(sxtest::ReadFile(m_path), QByteArray(kEmptyListText)) << c.name;
    }
}

TEST_F(LibraryFileTest, TwoDamagedFilesWithinOneSecondAreBothKept) {
    // The kept name carries the time only to the second, so the second load will usually find its
    // name taken; replacing the first copy would leave one file.
    for (const char* bytes : {"<a", "<b"}) {
        ASSERT_TRUE(sxtest::WriteFile(m_path, bytes));
        ASSERT_EQ(LoadLibraryDocument(m_document, m_path).state, LibraryLoadResult::Damaged);
    }
    EXPECT_GE(KeptFiles().size(), 2);
}

TEST_F(LibraryFileTest, AWriteThatCannotHappenIsReportedAndLeavesTheFileAlone) {
    ASSERT_EQ(LoadLibraryDocument(m_document, m_path).state, LibraryLoadResult::Created);
    LibraryInfo info;
    info.id = 7;
    info.title = "Work";
    AppendLibraryElement(m_document.RootElement(), info);
    // A folder where the file should be: no rename can replace it, also as root.
    const QString blocked = sxtest::MakeTempDir("blocked") + "/library.xml";
    // Makes library.xml itself a folder and puts another into it, so it is not empty either.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    QString error;
    EXPECT_FALSE(SaveLibraryDocument(m_document, blocked, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // The same document is saved again after the failure: a failed write must leave it whole, with
    // the added library still in it.
    EXPECT_TRUE(SaveLibraryDocument(m_document, m_path, &error));
    EXPECT_TRUE(sxtest::ReadFile(m_path).contains("title=\"Work\""));
    EXPECT_EQ(ModeOf(m_path), 0600);
}

TEST_F(LibraryFileTest, NewIdsTakeTheNextFreeSecond) {
    // Ids count whatever the element is called: 100 is taken, 101 is held by "Library", so both
    // candidates give 102; 103 is held by "other" and gives 104.
    ASSERT_EQ(m_document.Parse("<libraries><library id=\"100\"/><Library id=\"101\"/>"
                               "<other id=\"103\"/><library id=\"105\"/></libraries>"),
              tinyxml2::XML_SUCCESS);
    const struct {
        uint candidate;
        uint expected;
    } cases[] = {{99, 99},   {100, 102}, {101, 102},
                 {103, 104}, {105, 106}, {4294967295u, 4294967295u}};
    // A free candidate comes back unchanged, as 99 does, and so does the largest 32-bit value
    // while no element holds it.
    for (const auto& c : cases) {
        EXPECT_EQ(NextFreeLibraryId(m_document.RootElement(), c.candidate), c.expected)
            << c.candidate;
    }
    ASSERT_EQ(m_document.Parse("<libraries><library id=\"4294967295\"/></libraries>"),
              tinyxml2::XML_SUCCESS);
    // With the largest value taken there is nothing to count up to; 0 stands for no id, and the
    // search must not wrap round to a small one.
    EXPECT_EQ(NextFreeLibraryId(m_document.RootElement(), 4294967295u), 0u)
        << "no second is left after the last one";
}

TEST(ShareLinkTest, LinksAreBuiltAndFoundAsTheTableSays) {
    EXPECT_EQ(ShareLink("192.168.1.20", kShareLinkPort, 1714738059),
              "serlix://lib?addr=192.168.1.20:9923?id=1714738059");
    const struct {
        const char* text;
        bool usable;
        const char* address;
        const char* port;
        const char* id;
        const char* password;
    } cases[] = {
        {"serlix://lib?addr=0.0.0.0:9923?id=1714738059", true, "0.0.0.0", "9923", "1714738059", ""},
        {" serlix://lib?addr=10.0.0.1:9923?id=1714738059", true, "10.0.0.1", "9923", "1714738059",
         ""},
        {"serlix://lib?addr=host.lan:1234?id=1714738059?p=secret word", true, "host.lan", "1234",
         "1714738059", "secret word"},
        {"serlix://lib?addr=10.0.0.1:9923?id=17147380591", true, "10.0.0.1", "9923", "1714738059",
         ""},
        {"serlix://lib?addr=a:b:c:d:9923?id=1714738059", true, "a:b:c:d", "9923", "1714738059", ""},
        {"serlix://lib?addr=10.0.0.1:9923?id=1714738059 and more", true, "10.0.0.1", "9923",
         "1714738059", ""},
        {"serlix://lib?addr=1.2.3.:9923?id=1714738059", false},  // six characters
        {"serlix://lib?addr=10.0.0.1:992?id=1714738059", false},
        {"serlix://lib?addr=10.0.0.1:99230?id=1714738059", false},
        {"serlix://lib?addr=10.0.0.1:9923?id=171473805", false},
        {"serlix://lib?addr=10.0.0.1:9923", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // New for each row, so parts left from an earlier link cannot make a later one pass.
        ShareLinkParts parts;
        ASSERT_EQ(ParseShareLink(c.text, parts), c.usable) << c.text;
        // The refused rows name no parts, so their remaining pointers are null and must not be
        // compared.
        if (!c.usable) {
            continue;
        }
        EXPECT_EQ(parts.address, c.address) << c.text;
        EXPECT_EQ(parts.port, c.port) << c.text;
        EXPECT_EQ(parts.id, c.id) << c.text;
        EXPECT_EQ(parts.password, c.password) << c.text;
    }
}

// Ten digits can exceed 32 bits, so a link that parses may still carry an id that does not fit.
// 4294967295 is the last that does; one more gives 0 instead of a wrapped value that could match
// another library.
TEST(ShareLinkTest, AnIdAboveThirtyTwoBitsReadsAsZero) {
    EXPECT_EQ(ShareLinkId("4294967295"), 4294967295u);
    EXPECT_EQ(ShareLinkId("4294967296"), 0u);
    EXPECT_EQ(ShareLinkId("1714738059"), 1714738059u);
}

}  // namespace
