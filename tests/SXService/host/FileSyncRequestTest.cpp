// What a file-list update does with each path: remove, hand on or leave alone,
// always by the path's canonical form.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "RawNamedFile.h"
#include "TestEnvironment.h"
#include "host/FileSyncRequest.h"

namespace {

// Creates real files, folders and links in a temporary folder and asks DecideFileSync what to do
// with a path: remove, hand on or skip. For a path to hand on, the tests also check the entry it
// fills with path, suffix, size and time. CanonicalRequestPath is tested by itself as well,
// because the path in the entry must have that canonical form, also when the file is gone and its
// path is to be removed.
constexpr qint64 kGiB = 1073741824;

// A file of exactly size bytes; large ones are sparse.
QString MakeSized(const QString& dir, const QString& name, qint64 size) {
    const QString path = dir + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Growing the file by resize writes no data, so even a gibibyte costs little space. EXPECT is
    // used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(file.resize(size));
    return path;
}

// Sets a file's modification time in seconds since the epoch.
void SetModified(const QString& path, qint64 seconds) {
    // The first entry is the access time, the second the modification time; both get the same
    // value.
    const struct timeval times[2] = {{static_cast<time_t>(seconds), 0},
                                     {static_cast<time_t>(seconds), 0}};
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(FileSyncRequestTest, EachPathIsRemovedHandedOnOrLeftAlone) {
    const QString dir = sxtest::MakeTempDir("files");
    const QString linked = MakeSized(dir, "target.txt", 10);
    ASSERT_TRUE(QFile::link(linked, dir + "/link.txt"));
    QDir().mkpath(dir + "/folder.txt");
    const QString oldFile = MakeSized(dir, "old.txt", 10);
    // Ten bytes would qualify by size, so the time before the epoch is what makes this file a
    // Skip.
    SetModified(oldFile, -86400);  // 1969

    struct Case {
        QString path;
        FileSyncAction action;
    };
    // Both size limits are tested from either side: 2 bytes are skipped and 3 handed on, exactly 1
    // GiB is handed on and one byte more is skipped. The link is skipped although its 10-byte
    // target would qualify, and the folder is skipped in spite of its .txt name.
    const Case kCases[] = {
        {MakeSized(dir, "two.txt", 2), FileSyncAction::Skip},
        {MakeSized(dir, "three.txt", 3), FileSyncAction::HandOn},
        {MakeSized(dir, "gib.txt", kGiB), FileSyncAction::HandOn},
        {MakeSized(dir, "over.txt", kGiB + 1), FileSyncAction::Skip},
        {dir + "/missing.txt", FileSyncAction::Remove},
        {dir + "/folder.txt", FileSyncAction::Skip},
        {dir + "/link.txt", FileSyncAction::Skip},
        {oldFile, FileSyncAction::Skip},
    };
    for (const Case& c : kCases) {
        FileSearchEntry entry;
        EXPECT_EQ(DecideFileSync(c.path, entry), c.action) << c.path.toStdString();
    }
}

TEST(FileSyncRequestTest, HandedOnEntryCarriesPathSuffixSizeAnd64BitTime) {
    const QString dir = sxtest::MakeTempDir("files");
    const QString path = MakeSized(dir, "Report.TXT", 42);
    // Cut to 32 unsigned bits, this would come back as 7258118400 - 4294967296 = 2963151104, so
    // the comparison below would catch it.
    const qint64 year2200 = 7258118400;  // beyond 32 bits
    SetModified(path, year2200);
    FileSearchEntry entry;
    ASSERT_EQ(DecideFileSync(path, entry), FileSyncAction::HandOn);
    // The path is compared as it was built, which requires the temporary folder's own path to be
    // canonical.
    EXPECT_EQ(entry.path, path);
    // The suffix comes without its dot and keeps its capitals.
    EXPECT_EQ(entry.suffix, "TXT");
    EXPECT_EQ(entry.size, 42);
    EXPECT_EQ(entry.modifyTime, year2200);
}

// A tree with an indexed-looking folder "docs", a folder "outside" beside it and
// a link docs/link -> outside.
class CanonicalTree {
public:
    CanonicalTree() {
        // The root is resolved first because expected paths are built from it; a link above the
        // temporary folder would otherwise make them differ from the canonical results.
        root = QFileInfo(sxtest::MakeTempDir("canonical")).canonicalFilePath();
        QDir().mkpath(root + "/docs");
        QDir().mkpath(root + "/outside");
        EXPECT_TRUE(QFile::link(root + "/outside", root + "/docs/link"));
        outsideFile = MakeSized(root + "/outside", "secret.txt", 10);
        docsFile = MakeSized(root + "/docs", "good.txt", 10);
    }
    QString root;
    QString outsideFile;
    QString docsFile;
};

TEST(FileSyncRequestTest, RequestPathsResolveLinksDotsAndMissingNames) {
    const CanonicalTree tree;
    const QString& r = tree.root;
    struct Case {
        QString path;
        QString canonical;
    };
    // Missing names are kept behind the part that exists: docs/link/missing.txt becomes
    // outside/missing.txt, and several missing levels stay as written. A slash at the end is
    // dropped. Relative and empty paths have no canonical form and give an empty string.
    const Case kCases[] = {
        {r + "/docs/../outside/secret.txt", r + "/outside/secret.txt"},
        {r + "/docs/link/secret.txt", r + "/outside/secret.txt"},
        {r + "//docs/./good.txt", r + "/docs/good.txt"},
        {r + "/docs/link/missing.txt", r + "/outside/missing.txt"},
        {r + "/docs/gone/deeper/missing.txt", r + "/docs/gone/deeper/missing.txt"},
        {r + "/docs/../gone/", r + "/gone"},
        // The system resolves no ".." below a missing folder, so neither do we.
        {r + "/docs/gone/../good.txt", QString()},
        {"docs/good.txt", QString()},
        {QString(), QString()},
    };
    for (const Case& c : kCases) {
        // A null and an empty QString compare equal, so either counts as having no canonical path.
        EXPECT_EQ(CanonicalRequestPath(c.path), c.canonical) << c.path.toStdString();
    }
}

TEST(FileSyncRequestTest, DecisionsCarryTheCanonicalPath) {
    const CanonicalTree tree;
    FileSearchEntry entry;
    ASSERT_EQ(DecideFileSync(tree.root + "/docs/link/secret.txt", entry), FileSyncAction::HandOn);
    EXPECT_EQ(entry.path, tree.outsideFile);
    EXPECT_EQ(entry.suffix, "txt");

    // The link is followed before ".." is applied: docs/link leads to outside, its parent is the
    // root, and docs/gone.txt follows. Shortening the text alone would give docs/docs/gone.txt,
    // and the wrong path would be removed.
    ASSERT_EQ(DecideFileSync(tree.root + "/docs/link/../docs/gone.txt", entry),
              FileSyncAction::Remove);
    EXPECT_EQ(entry.path, tree.root + "/docs/gone.txt");

    // The file docs/good.txt exists, so shortening the text would hand it on. A path without
    // canonical form is skipped and not removed.
    const QString unresolvable = tree.root + "/docs/gone/../good.txt";
    EXPECT_EQ(DecideFileSync(unresolvable, entry), FileSyncAction::Skip);
}

// A name that is not valid UTF-8 arrives decoded; the file is still found.
TEST(FileSyncRequestTest, FileWithInvalidUtf8NameIsHandedOnUnderItsDecodedName) {
    const CanonicalTree tree;
    // The byte 0xFF never occurs in valid UTF-8. The root is encoded to bytes first so that this
    // raw byte can be appended unchanged.
    const QString decoded =
        sxtest::WriteRawNamedFile(QFile::encodeName(tree.root) + "/docs/bad\xff.txt", "bad words");
    ASSERT_FALSE(decoded.isEmpty());
    FileSearchEntry entry;
    ASSERT_EQ(DecideFileSync(decoded, entry), FileSyncAction::HandOn);
    EXPECT_EQ(entry.path, decoded);
    // Nine is the length of "bad words", so the size was read from the real file.
    EXPECT_EQ(entry.size, 9);
}

}  // namespace
