// Extraction of a result inside archives for the preview, on real archives made in
// the test: one level, a zip in a zip (the inner one in memory), a 200 MiB inner
// archive (refused when nested levels must stay in memory, written and deleted
// otherwise), the indexer's numbering that skips folders, and the refusals (a
// member path with "..", an empty member, a container that is no archive, a chain
// that misses its root, a failure after a level went to disk): an empty answer and
// nothing left in the temp folder. Then the image view showing a picture from a
// zip and from a zip in a zip, and refusing the one behind the 200 MiB archive.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <vector>

#include "ArchiveFixture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "desktop/ContainerLookup.h"
#include "desktop/FileOperations.h"
#include "preview/FileImageView.h"

namespace {

using sxtest::ArchiveKind;
using sxtest::ArchiveMember;

constexpr qint64 kPreviewLimit = qint64(128) << 20;

// A container chain from a table: member id -> (container id, position).
class TableLookup : public IContainerLookup {
public:
    struct Entry {
        qint64 containerId;
        int index;
    };
    bool IsInContainer(qint64 fileId) override { return chain.contains(fileId); }
    bool GetRootContainer(qint64 fileId, qint64& id, QString& path) override {
        if (!chain.contains(fileId)) {
            return false;
        }
        id = rootId;
        path = rootPath;
        return true;
    }
    bool GetContainer(qint64 fileId, qint64& containerId) override {
        if (!chain.contains(fileId)) {
            return false;
        }
        containerId = chain[fileId].containerId;
        return true;
    }
    bool GetArchiveIndex(qint64 fileId, int& index) override {
        if (!chain.contains(fileId)) {
            return false;
        }
        index = chain[fileId].index;
        return true;
    }

    qint64 rootId = 1;
    QString rootPath;
    QHash<qint64, Entry> chain;
};

QByteArray PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray ArchiveBytes(ArchiveKind kind, const std::vector<ArchiveMember>& members) {
    const QString path = sxtest::MakeTempDir("member") + "/a";
    return sxtest::WriteArchive(path, kind, members) ? sxtest::ReadFile(path) : QByteArray();
}

// What the temp folder holds (recursively), as relative paths.
QStringList TempContents() {
    QStringList found;
    const QDir temp(GetTempPath());
    for (const QFileInfo& info :
         temp.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found << info.fileName();
    }
    return found;
}

class ArchiveItemTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = sxtest::MakeTempDir("archives"); }
    void TearDown() override { EXPECT_EQ(TempContents(), QStringList()) << "temp left behind"; }

    // Root archive 1 at name; member 100 at index in it.
    void OneLevel(const QString& name, ArchiveKind kind, const std::vector<ArchiveMember>& members,
                  int index) {
        m_lookup.rootPath = m_dir + "/" + name;
        ASSERT_TRUE(sxtest::WriteArchive(m_lookup.rootPath, kind, members));
        m_lookup.chain[100] = {1, index};
    }
    // outer.zip (id 1) holding inner (id 2) at 0 holding the picture (id 100) at 0.
    void TwoLevels(const QString& innerName, const QByteArray& inner) {
        OneLevel("outer.zip", ArchiveKind::Zip, {{innerName, inner}}, 0);
        m_lookup.chain[2] = {1, 0};
        m_lookup.chain[100] = {2, 0};
    }
    // outer.zip holding inner.tar of 200 MiB of zeros and the picture (at 1): the
    // outer zip stays small. Made once for the process, it takes seconds.
    void LargeTwoLevels() {
        static const QString outer = [this] {
            const QString path = sxtest::MakeTempDir("large") + "/outer.zip";
            const QByteArray tar =
                ArchiveBytes(ArchiveKind::Tar,
                             {{"zeros.bin", QByteArray(200 << 20, '\0')}, {"deep.png", m_png}});
            EXPECT_TRUE(sxtest::WriteArchive(path, ArchiveKind::Zip, {{"inner.tar", tar}}));
            return path;
        }();
        m_lookup.rootPath = outer;
        m_lookup.chain[2] = {1, 0};
        m_lookup.chain[100] = {2, 1};
    }
    QString Extract(bool nestedInMemoryOnly = true, qint64 limit = kPreviewLimit) {
        return UtilGui::ExtractArchiveItemFrom(m_lookup, 100, nestedInMemoryOnly, limit);
    }

    QString m_dir;
    TableLookup m_lookup;
    const QByteArray m_png = PngBytes(64, 48);
};

TEST_F(ArchiveItemTest, APictureInAZipIsWrittenIntoAFolderNamedAfterTheArchive) {
    OneLevel("photos.zip", ArchiveKind::Zip, {{"album/one.png", m_png}}, 0);
    const QString path = Extract();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith("/album/one.png")) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).dir().absolutePath().contains(GetTempPath() + "/1-"));
    EXPECT_EQ(sxtest::ReadFile(path), m_png);
    RemoveTempFile(path, true);
}

TEST_F(ArchiveItemTest, PositionsCountEveryEntryButFolders) {
    OneLevel("mixed.zip", ArchiveKind::Zip,
             {{"docs", {}, ArchiveMember::Dir},
              {"docs/a.txt", "first"},
              {"pics", {}, ArchiveMember::Dir},
              {"pics/b.png", m_png}},
             1);
    const QString path = Extract();
    ASSERT_TRUE(path.endsWith("/pics/b.png")) << path.toStdString();
    RemoveTempFile(path, true);
}

TEST_F(ArchiveItemTest, AZipInAZipIsReadFromMemoryAndOnlyThePictureIsWritten) {
    TwoLevels("inner.zip", ArchiveBytes(ArchiveKind::Zip, {{"deep.png", m_png}}));
    const QString path = Extract();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(sxtest::ReadFile(path), m_png);
    // One folder only: the inner archive never reached the disk.
    EXPECT_EQ(TempContents().size(), 1);
    EXPECT_TRUE(TempContents().first().startsWith("2-"));
    RemoveTempFile(path, true);
}

TEST_F(ArchiveItemTest, ALargeInnerArchiveIsRefusedWhenNestedLevelsStayInMemory) {
    LargeTwoLevels();
    EXPECT_EQ(Extract(true), QString());
}

TEST_F(ArchiveItemTest, ALargeInnerArchiveGoesToDiskAndIsDeletedOnceRead) {
    LargeTwoLevels();
    const QString path = Extract(false);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(sxtest::ReadFile(path), m_png);
    EXPECT_EQ(TempContents().size(), 1);  // the inner tar and its folder are gone
    RemoveTempFile(path, true);
}

TEST_F(ArchiveItemTest, AFailureAfterALevelOnDiskLeavesNothing) {
    TwoLevels("inner.zip", ArchiveBytes(ArchiveKind::Zip, {{"deep.png", m_png}}));
    m_lookup.chain[100] = {2, 5};             // no such member in the inner archive
    EXPECT_EQ(Extract(false, 1), QString());  // a limit of 1 byte: the inner zip went to disk
}

TEST_F(ArchiveItemTest, RefusalsGiveNothingAndLeaveNothing) {
    struct Case {
        const char* name;
        ArchiveKind kind;
        std::vector<ArchiveMember> members;
        int index;
    };
    const Case cases[] = {
        {"slip.zip", ArchiveKind::Zip, {{"../escape.png", m_png}}, 0},
        {"deep-slip.zip", ArchiveKind::Zip, {{"a/../../escape.png", m_png}}, 0},
        {"empty.zip", ArchiveKind::Zip, {{"empty.png", QByteArray()}}, 0},
        {"short.zip", ArchiveKind::Zip, {{"one.png", m_png}}, 1},
        {"link.tar", ArchiveKind::Tar, {{"link.png", "/etc/passwd", ArchiveMember::Link}}, 0},
        {"report.docx", ArchiveKind::Zip, {{"word/media/image1.png", m_png}}, 0},
    };
    for (const Case& c : cases) {
        m_lookup.chain.clear();
        OneLevel(c.name, c.kind, c.members, c.index);
        EXPECT_EQ(Extract(), QString()) << c.name;
        EXPECT_EQ(TempContents(), QStringList()) << c.name;
    }
}

TEST_F(ArchiveItemTest, AChainThatMissesItsRootOrAPlainFileGivesNothing) {
    OneLevel("photos.zip", ArchiveKind::Zip, {{"one.png", m_png}}, 0);
    m_lookup.rootId = 7;
    EXPECT_EQ(Extract(), QString());
    EXPECT_EQ(UtilGui::ExtractArchiveItemFrom(m_lookup, 555, true, kPreviewLimit), QString());
    m_lookup.rootId = 1;
    m_lookup.rootPath = m_dir + "/gone.zip";
    EXPECT_EQ(Extract(), QString());
}

// The image view with this test's chain as its extractor.
class ArchiveImageTest : public ArchiveItemTest {
protected:
    bool Show(bool nestedInMemoryOnly = true) {
        CFileImageView view(nullptr);
        view.resize(400, 300);
        view.SetMemberExtractor([this, nestedInMemoryOnly](qint64 fileId) {
            return UtilGui::ExtractArchiveItemFrom(m_lookup, fileId, nestedInMemoryOnly,
                                                   kPreviewLimit);
        });
        return view.LoadArchiveMember(100) && view.HasPicture();
    }
};

TEST_F(ArchiveImageTest, APictureInAZipIsShownAndItsFileRemoved) {
    OneLevel("photos.zip", ArchiveKind::Zip, {{"one.png", m_png}}, 0);
    EXPECT_TRUE(Show());
}

TEST_F(ArchiveImageTest, APictureInAZipInAZipIsShownAndItsFileRemoved) {
    TwoLevels("inner.zip", ArchiveBytes(ArchiveKind::Zip, {{"deep.png", m_png}}));
    EXPECT_TRUE(Show());
}

TEST_F(ArchiveImageTest, APictureBehindALargeInnerArchiveIsNotShown) {
    LargeTwoLevels();
    EXPECT_FALSE(Show());
}

TEST_F(ArchiveImageTest, AMemberPathWithDotDotIsNotShown) {
    OneLevel("slip.zip", ArchiveKind::Zip, {{"../one.png", m_png}}, 0);
    EXPECT_FALSE(Show());
}

}  // namespace
