// The archive layer: listing, extraction into memory and below a folder, and the
// members, links and damaged archives it must refuse, on archives made in the test.
#include "archive/ArchiveReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "ArchiveFixture.h"
#include "TestEnvironment.h"
#include "ZipPatch.h"
#include "archive/ArchiveError.h"

using sxtest::ArchiveKind;
using sxtest::ArchiveMember;

namespace {

// Builds archives with WriteArchive or the zip and gzip commands, opens them through
// CArchiveReader and compares what comes back with what went in. Several tests share the member
// list below, so its sizes, times and order are the source of the counts and byte totals they
// assert. A test lists the items first, passes their indexes to the extraction calls, then checks
// the returned bytes or the files found in a folder. Refusals are expected as CArchiveError, and
// the file system is then inspected for anything written all the same.
const std::vector<ArchiveMember> kMembers = {
    {"docs/", {}, ArchiveMember::Dir},
    {"docs/a.txt", "alpha text\n"},
    {"docs/sub/b.txt", QByteArray(70000, 'b')},
    {"./c.txt", "see", ArchiveMember::File, 1600000000},
    {"empty.txt", ""},
};

QString MakeArchive(const QString& name, ArchiveKind kind,
                    const std::vector<ArchiveMember>& members = kMembers) {
    const QString path = sxtest::TestRoot() + "/" + name;
    // EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion can only be used in a function
    // that returns void. The path is therefore returned even when writing failed.
    EXPECT_TRUE(sxtest::WriteArchive(path, kind, members)) << name.toStdString();
    return path;
}

// Runs a command from an argument list; true when it exits 0.
bool RunTool(const QString& program, const QStringList& args, const QString& dir,
             const QByteArray& input = QByteArray()) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, args);
    // A tool that is not installed never starts; false makes the caller's ASSERT_TRUE stop the
    // test before it opens an archive that was not made.
    if (!process.waitForStarted(10000)) {
        return false;
    }
    process.write(input);
    // Gives the tool end of input once the queued bytes are written. A zip reading from "-" would
    // otherwise wait for more until the 30-second limit.
    process.closeWriteChannel();
    // The exit code means something only after a normal exit, so a crash is ruled out before the
    // code is compared.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// lstat does not follow a link, so the bits belong to the entry itself. The mask drops the file
// type and leaves values from 0 up, so -1 for a missing path cannot match an expected mode.
int Mode(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

TEST(ArchiveReader, ListsItemsOfEveryFormat) {
    const struct {
        const char* name;
        ArchiveKind kind;
    } kinds[] = {{"l.zip", ArchiveKind::Zip},
                 {"l.tar.gz", ArchiveKind::TarGz},
                 {"l.7z", ArchiveKind::SevenZip}};
    for (const auto& k : kinds) {
        const CArchiveReader reader(MakeArchive(k.name, k.kind));
        const std::vector<CArchiveItem>& items = reader.GetItems();
        // Five items although docs/sub is part of a path: a folder that has no member of its own
        // is not listed.
        ASSERT_EQ(items.size(), 5u) << k.name;
        // The unpacked bytes of the files: 11 for "alpha text\n", 70000 for b.txt and 3 for "see".
        // The folder and the empty file add nothing.
        EXPECT_EQ(reader.GetSize(), 11u + 70000u + 3u) << k.name;
        // Folders may come in any position; look items up by path.
        std::map<QString, CArchiveItem> byPath;
        for (size_t i = 0; i < items.size(); ++i) {
            // The index must equal the position in the list, because callers use it both to
            // extract an item and to look it up in GetItems().
            EXPECT_EQ(items[i].index, int(i)) << k.name;
            byPath[items[i].path] = items[i];
        }
        // The member was written as "docs/" and is found without its slash. A path missing from
        // the map would give a default item here and not stop the test.
        EXPECT_TRUE(byPath["docs"].isDir) << k.name;
        EXPECT_FALSE(byPath["docs"].IsExtractable()) << k.name;
        const CArchiveItem& b = byPath["docs/sub/b.txt"];
        EXPECT_EQ(b.name, "b.txt") << k.name;
        EXPECT_EQ(b.size, 70000u) << k.name;
        EXPECT_TRUE(b.IsExtractable()) << k.name;
        EXPECT_EQ(b.lastWriteTime, 1700000000) << k.name;
        EXPECT_EQ(byPath["c.txt"].lastWriteTime, 1600000000) << k.name;  // "./" dropped
        EXPECT_TRUE(byPath["empty.txt"].isFile) << k.name;
    }
}

TEST(ArchiveReader, TimesBefore1970StayNegative) {
    // Tar keeps such times (libarchive's 7z writer clamps them to 0).
    const QString path = sxtest::TestRoot() + "/old.tar.gz";
    ASSERT_TRUE(sxtest::WriteArchive(path, ArchiveKind::TarGz,
                                     {{"old.txt", "x", ArchiveMember::File, -86400}}));
    // The reader is a temporary that lives to the end of the full expression, so the reference
    // into its list is still valid. -86400 is one day (24 * 3600 seconds) before the epoch.
    EXPECT_EQ(CArchiveReader(path).GetItems()[0].lastWriteTime, -86400);
}

TEST(ArchiveReader, ExtractsIntoMemoryFromAFileOrFromMemory) {
    const QString path = MakeArchive("m.7z", ArchiveKind::SevenZip);
    const CArchiveReader fromFile(path);
    const CArchiveReader fromMemory(sxtest::ReadFile(path));
    // The same checks run on a reader given a path and on one given the bytes, so both
    // constructors must yield the same items, order and contents.
    for (const CArchiveReader* reader : {&fromFile, &fromMemory}) {
        const std::vector<CArchiveItem>& items = reader->GetItems();
        for (const CArchiveItem& item : items) {
            if (item.path == "docs/sub/b.txt") {
                EXPECT_EQ(reader->ExtractToMemory(item.index), QByteArray(70000, 'b'));
            }
            // Asking for a folder is not an error; it gives an empty array.
            if (item.isDir) {
                EXPECT_TRUE(reader->ExtractToMemory(item.index).isEmpty());
            }
        }
        const std::map<int, QByteArray> all = reader->ExtractAllToMemory();
        // Four entries for five items: the folder is left out, while the empty file keeps an entry
        // without bytes.
        ASSERT_EQ(all.size(), 4u);
        QByteArray joined;
        for (const auto& [index, bytes] : all) {
            // The map is walked by ascending index, so the joined text fixes the order of the
            // files as well as the pairing of index and contents. Five bytes of each are enough to
            // tell them apart.
            joined += items[size_t(index)].path.toUtf8() + "=" + bytes.left(5) + ";";
        }
        EXPECT_EQ(joined, "docs/a.txt=alpha;docs/sub/b.txt=bbbbb;c.txt=see;empty.txt=;");
        // An index outside the list throws, unlike a listed item that cannot be extracted, which
        // gives an empty array.
        EXPECT_THROW(reader->ExtractToMemory(99), CArchiveError);
        EXPECT_THROW(reader->ExtractToMemory(-1), CArchiveError);
    }
}

TEST(ArchiveReader, MemoryExtractionIsCapped) {
    const CArchiveReader reader(MakeArchive("cap.zip", ArchiveKind::Zip));
    for (const CArchiveItem& item : reader.GetItems()) {
        if (item.path == "docs/sub/b.txt") {
            // The limit is inclusive: 70000 bytes fail under a cap of 69999 and pass under one of
            // 70000.
            EXPECT_THROW(reader.ExtractToMemory(item.index, 69999), CArchiveError);
            EXPECT_EQ(reader.ExtractToMemory(item.index, 70000).size(), 70000);
        }
    }
    // Here the cap covers the sum. No single member exceeds 70000 bytes, but together they hold 11
    // + 70000 + 3 = 70014.
    EXPECT_THROW(reader.ExtractAllToMemory(70000), CArchiveError);
}

TEST(ArchiveReader, ExtractsRegularFilesBelowTheFolder) {
    const CArchiveReader reader(MakeArchive("f.tar.gz", ArchiveKind::TarGz));
    // The test does not make this folder, so the reader has to create it together with any missing
    // parent.
    const QString folder = sxtest::TestRoot() + "/out/f";
    const QStringList written = reader.ExtractAllToFolder(folder);
    EXPECT_EQ(written.size(), 4);
    EXPECT_EQ(sxtest::ReadFile(folder + "/docs/a.txt"), "alpha text\n");
    EXPECT_EQ(sxtest::ReadFile(folder + "/docs/sub/b.txt"), QByteArray(70000, 'b'));
    EXPECT_EQ(sxtest::ReadFile(folder + "/c.txt"), "see");
    EXPECT_TRUE(QFileInfo(folder + "/empty.txt").isFile());
    // Only the owner gets access: read and write on files, plus search on folders. This holds for
    // the target folder and for the folders made inside it.
    EXPECT_EQ(Mode(folder + "/docs/a.txt"), 0600);
    EXPECT_EQ(Mode(folder + "/docs/sub"), 0700);
    EXPECT_EQ(Mode(folder), 0700);
    for (const QString& path : written) {
        EXPECT_TRUE(path.startsWith(folder + "/")) << path.toStdString();
    }

    const QString one = sxtest::TestRoot() + "/out/one";
    for (const CArchiveItem& item : reader.GetItems()) {
        if (item.name == "a.txt") {
            // A single extracted item keeps its path inside the archive, so a.txt lands in docs/
            // and not directly in the target folder.
            EXPECT_EQ(reader.ExtractToFolder(one, {item.index}), QStringList{one + "/docs/a.txt"});
        }
    }
    // Hidden entries are listed too, so a leftover whose name starts with a dot would show up. Of
    // the other members nothing may appear, not even docs/sub.
    EXPECT_EQ(QDir(one).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"docs"});
    EXPECT_EQ(QDir(one + "/docs").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"a.txt"});
}

TEST(ArchiveReader, MemberOutgrowingItsListedSizeIsNotWritten) {
    const QString dir = sxtest::MakeTempDir("liar");
    sxtest::WriteFile(dir + "/big.txt", QByteArray(70000, 'b'));
    ASSERT_TRUE(RunTool("zip", {"-q", "liar.zip", "big.txt"}, dir));
    QByteArray zip = sxtest::ReadFile(dir + "/liar.zip");
    // The listed size becomes 1000 while the data still unpacks to 70000 bytes, so a check of the
    // listed size alone would let the member through.
    sxtest::PatchZipUnpackedSize(zip, 1000);
    sxtest::WriteFile(dir + "/liar.zip", zip);

    const QString folder = dir + "/out";
    // The reader is built outside EXPECT_THROW, so an exception from its constructor goes to the
    // handler below. Whichever step refuses, the check after the block must hold.
    try {
        const CArchiveReader reader(dir + "/liar.zip");
        EXPECT_THROW(reader.ExtractAllToFolder(folder), CArchiveError);
    } catch (const CArchiveError&) {
        // Refusing the archive outright is as good.
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "/big.txt"));
}

// A member that fails alone (its name too long for the file system, its data
// larger than listed) is reported and skipped; the members after it are written.
TEST(ArchiveReader, ExtractionGoesOnPastMembersThatFailAlone) {
    // With ".txt" the name has 304 bytes, above the 255 that common Linux file systems allow for
    // one name.
    const QString longName = QString(300, 'n') + ".txt";
    const QString path = sxtest::TestRoot() + "/alone.zip";
    ASSERT_TRUE(sxtest::WriteArchive(path, ArchiveKind::Zip,
                                     {{"a.txt", "first"},
                                      {longName, "too long a name"},
                                      {"liar.txt", QByteArray(70000, 'l')},
                                      {"c.txt", "last"}}));
    QByteArray zip = sxtest::ReadFile(path);
    ASSERT_GT(sxtest::PatchZipUnpackedSize(zip, 1000, "liar.txt"), 0);
    ASSERT_TRUE(sxtest::WriteFile(path, zip));

    const CArchiveReader reader(path);
    ASSERT_EQ(reader.GetItemsCount(), 4);
    const QString folder = sxtest::TestRoot() + "/alone-out";
    QStringList written;
    QStringList failed;
    // The first callback is asked before an item is extracted and true admits it. The second gets
    // the outcome of an item: the written file's path, or an empty path with an error text.
    // Failures arrive this way and not as an exception, which would end the pass.
    reader.ExtractEachToFolder(
        folder, {0, 1, 2, 3}, [](const CArchiveItem&) { return true; },
        [&](const CArchiveItem& item, const QString& file, const QString& error) {
            if (file.isEmpty()) {
                EXPECT_FALSE(error.isEmpty()) << item.path.toStdString();
                failed << item.name;
            } else {
                written << file;
            }
        });
    // Both lists follow the order of the requested indexes: 0 and 3 were written, 1 and 2 failed.
    EXPECT_EQ(written, (QStringList{folder + "/a.txt", folder + "/c.txt"}));
    EXPECT_EQ(failed, (QStringList{longName, "liar.txt"}));
    // The folder is checked as well as the reports, since writing of liar.txt may have begun
    // before its size proved wrong.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(sxtest::ReadFile(folder + "/c.txt"), "last");

    // Refused admission ends the pass before that item.
    const QString second = sxtest::TestRoot() + "/alone-ended";
    reader.ExtractEachToFolder(
        second, {0, 3}, [](const CArchiveItem& item) { return item.name != "c.txt"; },
        [](const CArchiveItem&, const QString&, const QString&) {});
    EXPECT_EQ(QDir(second).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST(ArchiveReader, UnsafeNamesAndLinksAreListedButNeverExtracted) {
    // The checks below address these members by position, 0 to 4, so a new member belongs at the
    // end or the indexes must change with it.
    const std::vector<ArchiveMember> members = {
        {"../x.txt", "climb"},
        {"/abs.txt", "absolute"},
        {"a/../../y.txt", "climb again"},
        {"link", "/etc/passwd", ArchiveMember::Link},
        {"ok.txt", "fine"},
    };
    for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::TarGz}) {
        const QString root = sxtest::MakeTempDir("unsafe");
        const QString path = root + "/u.archive";
        ASSERT_TRUE(sxtest::WriteArchive(path, kind, members));
        const CArchiveReader reader(path);
        ASSERT_EQ(reader.GetItemsCount(), 5);
        const std::vector<CArchiveItem>& items = reader.GetItems();
        EXPECT_FALSE(items[0].isSafePath);
        // The path is listed as it was stored, with its climbing part, and only the flag tells
        // that it is refused.
        EXPECT_EQ(items[0].path, "../x.txt");
        EXPECT_FALSE(items[1].isSafePath);
        // "a/../../y.txt" begins inside a folder, but the first ".." only returns to the root and
        // the second leaves it. Looking at the start of the path would not be enough.
        EXPECT_FALSE(items[2].isSafePath);
        EXPECT_FALSE(items[3].isFile);
        EXPECT_TRUE(items[4].IsExtractable());
        // A refused member gives an empty array, the same answer as for a folder, and the link's
        // target text is not handed out as file contents.
        EXPECT_TRUE(reader.ExtractToMemory(0).isEmpty());
        EXPECT_TRUE(reader.ExtractToMemory(3).isEmpty());

        // The target lies two levels down, so "../x.txt" would resolve to deep/x.txt, still inside
        // the temporary folder where the test can look for it.
        const QString folder = root + "/deep/out";
        EXPECT_EQ(reader.ExtractAllToFolder(folder), QStringList{folder + "/ok.txt"});
        // QDir::System adds broken links and special files to the listing, so an entry made for
        // the link member would be seen whatever it points to.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{"ok.txt"});
        EXPECT_FALSE(QFileInfo::exists(root + "/deep/x.txt"));
        EXPECT_FALSE(QFileInfo::exists(root + "/y.txt"));
        // The lengths of "climb", "absolute", "climb again" and "fine". Members with refused paths
        // still count towards the size; the link adds nothing.
        EXPECT_EQ(reader.GetSize(), 5u + 8u + 11u + 4u);
    }
}

TEST(ArchiveReader, NeverWritesThroughLinksFoundInTheFolder) {
    const QString root = sxtest::MakeTempDir("planted");
    const QString outside = root + "/outside";
    QDir().mkpath(outside);
    ASSERT_TRUE(sxtest::WriteFile(outside + "/keep.txt", "original"));
    const QString folder = root + "/target";
    QDir().mkpath(folder);
    // "sub" leads to the outside folder, so an ordinary open of target/sub/new.txt would create
    // outside/new.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(folder + "/sub").constData()),
              0);
    // This link sits at the member's own path. Opening it for writing in the usual way would
    // truncate outside/keep.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(outside + "/keep.txt").constData(),
                        QFile::encodeName(folder + "/keep.txt").constData()),
              0);
    const QString path = root + "/p.zip";
    ASSERT_TRUE(sxtest::WriteArchive(path, ArchiveKind::Zip,
                                     {{"keep.txt", "replaced"}, {"sub/new.txt", "escaped"}}));
    const CArchiveReader reader(path);
    // The planted file link is replaced by a new file; the outside file stays.
    EXPECT_EQ(reader.ExtractToFolder(folder, {0}), QStringList{folder + "/keep.txt"});
    EXPECT_EQ(sxtest::ReadFile(outside + "/keep.txt"), "original");
    EXPECT_EQ(sxtest::ReadFile(folder + "/keep.txt"), "replaced");
    EXPECT_FALSE(QFileInfo(folder + "/keep.txt").isSymLink());
    // The planted folder link is not followed.
    EXPECT_THROW(reader.ExtractToFolder(folder, {1}), CArchiveError);
    EXPECT_FALSE(QFileInfo::exists(outside + "/new.txt"));
}

TEST(ArchiveReader, RefusesWhatIsNotAReadableArchive) {
    const QString root = sxtest::MakeTempDir("bad");
    ASSERT_TRUE(sxtest::WriteFile(root + "/text.zip", "just some text, not an archive\n"));
    ASSERT_TRUE(sxtest::WriteFile(root + "/empty.zip", ""));
    const QByteArray zip = sxtest::ReadFile(MakeArchive("t.zip", ArchiveKind::Zip));
    // A zip keeps its central directory at the end, so the first third of the file has lost the
    // table of members.
    ASSERT_TRUE(sxtest::WriteFile(root + "/cut.zip", zip.left(zip.size() / 3)));
    struct Case {
        const char* name;
        ArchiveFormat format;
    };
    // Plain text must be refused both by detection and when zip is asked for, whatever the
    // extension says. A missing file gives the same exception type as unreadable contents.
    const Case cases[] = {
        {"text.zip", ArchiveFormat::Auto},  {"text.zip", ArchiveFormat::Zip},
        {"empty.zip", ArchiveFormat::Auto}, {"missing.zip", ArchiveFormat::Auto},
        {"cut.zip", ArchiveFormat::Zip},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(CArchiveReader(root + "/" + c.name, c.format), CArchiveError) << c.name;
    }
    EXPECT_THROW(CArchiveReader(QByteArray("garbage bytes")), CArchiveError);
    // A tar archive is not read as zip when zip is asked for.
    const QString tar = MakeArchive("only.tar.gz", ArchiveKind::TarGz);
    EXPECT_THROW(CArchiveReader(tar, ArchiveFormat::Zip), CArchiveError);
    // The same file opens with Auto, so the exception above comes from the requested format and
    // not from the archive.
    EXPECT_NO_THROW(CArchiveReader(tar, ArchiveFormat::Auto));
}

TEST(ArchiveReader, DamagedDataFailsOnExtraction) {
    const QString path = sxtest::TestRoot() + "/crc.zip";
    ASSERT_TRUE(sxtest::WriteArchive(path, ArchiveKind::Zip, {{"a.txt", QByteArray(4000, 'q')}}));
    QByteArray bytes = sxtest::ReadFile(path);
    // Flip a byte inside the deflated data of the only member, after its local
    // header (30 bytes, then the name and the extra field).
    const int dataStart = 30 + quint8(bytes[26]) + quint8(bytes[28]);
    // Bytes 26 and 28 are the low halves of the two-byte name and extra lengths, enough while both
    // stay below 256. For "a.txt" the data starts at 35 plus the extra field. XOR with a non-zero
    // value is sure to change the byte.
    bytes[dataStart + 4] = char(bytes[dataStart + 4] ^ 0x5a);
    ASSERT_TRUE(sxtest::WriteFile(path, bytes));
    // Opening and listing still work, because the headers and the central directory were not
    // touched; the damage shows only when the data is unpacked.
    const CArchiveReader reader(path);
    ASSERT_EQ(reader.GetItemsCount(), 1);
    EXPECT_THROW(reader.ExtractToMemory(0), CArchiveError);
    const QString folder = sxtest::TestRoot() + "/crc-out";
    EXPECT_THROW(reader.ExtractAllToFolder(folder), CArchiveError);
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.txt"));  // the partial file is removed
}

TEST(ArchiveReader, EmptyArchiveHasNoItems) {
    // The explicit {} replaces the default kMembers. An archive without members is valid and opens
    // with no items, unlike the zero-byte empty.zip, which is refused.
    const CArchiveReader reader(MakeArchive("none.zip", ArchiveKind::Zip, {}));
    EXPECT_EQ(reader.GetItemsCount(), 0);
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_TRUE(reader.ExtractAllToMemory().empty());
}

TEST(ArchiveReader, ReadsZipsOfTheZipCommand) {
    const QString root = sxtest::MakeTempDir("zipcmd");
    ASSERT_TRUE(sxtest::WriteFile(root + "/in/文档.txt", "unicode name"));
    ASSERT_TRUE(RunTool("zip", {"-q", "-r", "named.zip", "in"}, root));
    // Written from a pipe: sizes only in data descriptors after the data.
    ASSERT_TRUE(RunTool("zip", {"-q", "piped.zip", "-"}, root, QByteArray(5000, 'p')));
    ASSERT_TRUE(RunTool("zip", {"-q", "-P", "secret", "locked.zip", "in/文档.txt"}, root));

    const CArchiveReader named(root + "/named.zip", ArchiveFormat::Zip);
    // With -r, zip stores an entry for the folder "in" before the file inside it, so the file has
    // index 1.
    ASSERT_EQ(named.GetItemsCount(), 2);
    EXPECT_EQ(named.GetItems()[1].path, "in/文档.txt");
    EXPECT_EQ(named.GetItems()[1].name, "文档.txt");
    EXPECT_EQ(named.ExtractToMemory(1), "unicode name");

    const CArchiveReader piped(root + "/piped.zip", ArchiveFormat::Zip);
    // The length was unknown when the local header was written, so the 5000 has to come from what
    // follows the data.
    EXPECT_EQ(piped.GetSize(), 5000u);

    // -P encrypts the member's data but not its name, so the archive opens and only extraction
    // fails.
    const CArchiveReader locked(root + "/locked.zip", ArchiveFormat::Zip);
    EXPECT_THROW(locked.ExtractToMemory(0), CArchiveError);
}

TEST(ArchiveReader, ACompressedFileIsOneItem) {
    const QString root = sxtest::MakeTempDir("gz");
    ASSERT_TRUE(sxtest::WriteFile(root + "/notes.txt", QByteArray(3000, 'n')));
    ASSERT_TRUE(RunTool("gzip", {"-n", "notes.txt"}, root));  // -n: no name stored
    const CArchiveReader reader(root + "/notes.txt.gz");
    // A gzip file is one compressed stream without a table of members, so the reader presents it
    // as a single item.
    ASSERT_EQ(reader.GetItemsCount(), 1);
    // With no stored name, the item's name comes from the archive's own: "notes.txt.gz" loses its
    // ".gz".
    EXPECT_EQ(reader.GetItems()[0].path, "notes.txt");
    EXPECT_EQ(reader.GetSize(), 3000u);
    EXPECT_EQ(reader.ExtractToMemory(0), QByteArray(3000, 'n'));
    // Bytes in memory have no file name, so the third argument supplies the one from which the
    // item's name is derived.
    const CArchiveReader inMemory(sxtest::ReadFile(root + "/notes.txt.gz"), ArchiveFormat::Auto,
                                  "notes.txt.gz");
    EXPECT_EQ(inMemory.GetItems()[0].path, "notes.txt");
}

TEST(ArchiveReader, ZipSignatureAndFormatByExtension) {
    const QString root = sxtest::MakeTempDir("sig");
    const QString zip = MakeArchive("sig/report.bin", ArchiveKind::Zip);
    ASSERT_TRUE(sxtest::WriteFile(root + "/plain.zip", "PK but not a zip"));
    // The contents decide: a zip named report.bin is recognised, while plain.zip below is not.
    EXPECT_TRUE(CArchiveReader::HasZipSignature(zip));
    // A zip without members starts with its end record and not with a local file header, so its
    // first four bytes differ from those of other zips and must be accepted too.
    EXPECT_TRUE(CArchiveReader::HasZipSignature(MakeArchive("sig/e.zip", ArchiveKind::Zip, {})));
    // The text shares only the letters "PK" with a real signature, so matching those two bytes is
    // not enough.
    EXPECT_FALSE(CArchiveReader::HasZipSignature(root + "/plain.zip"));
    EXPECT_FALSE(CArchiveReader::HasZipSignature(MakeArchive("sig/s.7z", ArchiveKind::SevenZip)));
    // A file that cannot be opened gives false, not an exception.
    EXPECT_FALSE(CArchiveReader::HasZipSignature(root + "/missing"));

    // Upper case and a leading dot are both accepted; "7z" and an empty extension give Auto.
    EXPECT_EQ(CArchiveReader::FormatFromExtension("ZIP"), ArchiveFormat::Zip);
    EXPECT_EQ(CArchiveReader::FormatFromExtension(".zipx"), ArchiveFormat::Zip);
    EXPECT_EQ(CArchiveReader::FormatFromExtension("7z"), ArchiveFormat::Auto);
    EXPECT_EQ(CArchiveReader::FormatFromExtension(""), ArchiveFormat::Auto);
}

}  // namespace
