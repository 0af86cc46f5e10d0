// The directory walker on real folder trees: which files are reported (type, size,
// hidden entries, links), which folders are walked, that every file is reported
// exactly once on a wide tree, the progress it announces, and stopping.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "indexer/FileSearcher.h"
#include "indexer/IndexProgress.h"

namespace {

// Records every report; optionally refuses folders or stops after some files.
class CRecordingCallback : public IFileSearchCallback {
public:
    // The lock covers the map, the counter and the scan flag, so reports may come from several
    // threads at once.
    void OnFile(const FileSearchEntry& entry, bool front) override {
        QMutexLocker lock(&m_mutex);
        EXPECT_TRUE(front);
        // Reports are appended, not overwritten: a file reported twice leaves a list of two, which
        // the exactly-once checks notice.
        m_entries[entry.path].append(entry);
        // Looked up during a report because the scan stage is expected to be gone from the
        // progress once the walk ends. Once seen, the flag stays set.
        if (!m_sawScanOpen) {
            m_sawScanOpen =
                CIndexProgress::Instance()->GetProgressDetail().contains(QStringLiteral("1"));
        }
        // With m_stopAfter at 0 nothing is counted and the walk is never stopped. With 30, the
        // thirtieth report sets the flag, and later ones merely set it again.
        if (m_stopAfter > 0 && ++m_seen >= m_stopAfter && m_stop != nullptr) {
            *m_stop = true;
        }
    }
    // Stays false so that a stop can come only through the atomic flag given to the searcher.
    bool IsStopped() override { return false; }
    bool IsExtensionLimited(const QString&) override { return false; }
    bool IsPathIncluded(const QString& dir) override {
        return !dir.endsWith(QStringLiteral("/excluded"));
    }
    bool IsFileIndexed(const QString&) override { return true; }
    bool IsNewExtension(const QString&) override { return false; }

    QHash<QString, QList<FileSearchEntry>> Entries() {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }

    // Not owned: it points to the test's own flag, which must outlive the walk.
    std::atomic<bool>* m_stop = nullptr;
    bool m_sawScanOpen = false;  // the scan stage had open work during the walk
    int m_stopAfter = 0;

private:
    QMutex m_mutex;
    QHash<QString, QList<FileSearchEntry>> m_entries;
    int m_seen = 0;
};

// A failed ASSERT leaves only this helper, not the calling test. Such an assertion also requires
// the function to return void.
void MakeSized(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_TRUE(file.resize(size));  // sparse: a 1 GiB file costs no disk
}

// Lower case with the dot, while a reported suffix keeps the file's own case and has no dot:
// REPORT.DOCX matches ".docx" and is reported with "DOCX".
const QStringList kTypes{".txt", ".docx"};

}  // namespace

TEST(FileSearcherTest, ReportsFilesByTypeSizeAndVisibility) {
    const QString root = sxtest::MakeTempDir("walk");
    struct Case {
        const char* name;
        qint64 size;
        bool reported;
    };
    // Sizes sit on both sides of each limit: 2 and 3 bytes, then kMaxFileSize and one byte more.
    // In archive.txt.gz only the last extension counts, so the inner ".txt" does not admit it.
    const Case kCases[] = {
        {"two.txt", 2, false},
        {"three.txt", 3, true},
        {"REPORT.DOCX", 10, true},
        {"noext", 10, false},
        {"other.pdf", 10, false},
        {"archive.txt.gz", 10, false},
        {"sub/deep/inner.txt", 10, true},
        {"gib.txt", CFileSearcher::kMaxFileSize, true},
        {"overgib.txt", CFileSearcher::kMaxFileSize + 1, false},
        {".hidden.txt", 10, false},
        {".hiddendir/inside.txt", 10, false},
        {"excluded/inside.txt", 10, false},
        {"link-target/t.txt", 10, true},
    };
    for (const Case& c : kCases) {
        MakeSized(root + "/" + c.name, c.size);
    }
    // Following this link would report t.txt a second time, as dirlink/t.txt. The target lies
    // inside the tree and must still be reported under its real path.
    ASSERT_TRUE(QFile::link(root + "/link-target", root + "/dirlink"));
    ASSERT_TRUE(QFile::link(root + "/three.txt", root + "/filelink.txt"));

    std::atomic<bool> stop{false};
    CRecordingCallback callback;
    CFileSearcher(root, &stop).Search(kTypes, &callback);

    const auto entries = callback.Entries();
    for (const Case& c : kCases) {
        const QString path = QDir::toNativeSeparators(root + "/" + c.name);
        // A path without a report yields an empty list, so the expected count of 0 needs no
        // separate lookup.
        EXPECT_EQ(entries.value(path).size(), c.reported ? 1 : 0) << c.name;
    }
    // Five rows of the table are marked as reported, so a sixth entry could only be a path outside
    // the table, such as one reached through a link.
    EXPECT_EQ(entries.size(), 5);  // nothing through either link
    // Both value() calls fall back to an empty entry, so a missing report fails the checks below
    // instead of crashing the test.
    const FileSearchEntry report = entries.value(root + "/REPORT.DOCX").value(0);
    EXPECT_EQ(report.suffix, QStringLiteral("DOCX"));
    EXPECT_EQ(report.size, 10);
    EXPECT_EQ(report.modifyTime,
              QFileInfo(root + "/REPORT.DOCX").lastModified().toSecsSinceEpoch());
}

TEST(FileSearcherTest, WideTreeReportsEveryFileExactlyOnceAndCountsFolders) {
    // The progress object is shared by the whole process, so scan work from another test could
    // upset the checks on stage "1".
    SX_RUN_IN_OWN_PROCESS();
    const QString root = sxtest::MakeTempDir("wide");
    QStringList expected;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString dir = QStringLiteral("%1/d%2/e%3").arg(root).arg(a).arg(b);
            ASSERT_TRUE(QDir().mkpath(dir));
            for (int f = 0; f < 10; ++f) {
                const QString path = QStringLiteral("%1/f%2.txt").arg(dir).arg(f);
                ASSERT_TRUE(sxtest::WriteFile(path, "text"));
                expected << path;
            }
        }
    }
    std::atomic<bool> stop{false};
    CRecordingCallback callback;
    CFileSearcher(root, &stop).Search(kTypes, &callback);

    const auto entries = callback.Entries();
    // 20 x 10 folders of 10 files make 2,000 paths. Equal totals together with one report for each
    // expected path rule out missing, repeated and extra files.
    EXPECT_EQ(entries.size(), expected.size());
    for (const QString& path : expected) {
        ASSERT_EQ(entries.value(path).size(), 1) << path.toStdString();
    }
    // Folders are announced as scan work while the walk runs and all done after it.
    EXPECT_TRUE(callback.m_sawScanOpen);
    EXPECT_FALSE(CIndexProgress::Instance()->GetProgressDetail().contains(QStringLiteral("1")));
}

TEST(FileSearcherTest, EmptyRootEndsAtOnce) {
    const QString root = sxtest::MakeTempDir("empty");
    std::atomic<bool> stop{false};
    CRecordingCallback callback;
    QElapsedTimer timer;
    timer.start();
    CFileSearcher(root, &stop).Search(kTypes, &callback);
    // The time limit catches a walk that finds no subfolder or file and then lingers before it
    // ends.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(callback.Entries().isEmpty());
}

TEST(FileSearcherTest, StopEndsTheWalkEarly) {
    const QString root = sxtest::MakeTempDir("stop");
    for (int d = 0; d < 50; ++d) {
        for (int f = 0; f < 20; ++f) {
            ASSERT_TRUE(sxtest::WriteFile(QStringLiteral("%1/d%2/f%3.txt").arg(root).arg(d).arg(f),
                                          "text"));
        }
    }
    std::atomic<bool> stop{false};
    CRecordingCallback callback;
    callback.m_stop = &stop;
    callback.m_stopAfter = 30;
    QElapsedTimer timer;
    timer.start();
    CFileSearcher(root, &stop).Search(kTypes, &callback);
    EXPECT_LT(timer.elapsed(), 2000);
    // The tree holds 50 x 20 = 1,000 files and the stop is set at the thirtieth. The check asks
    // only for fewer than all, since files already under way may still be reported after the flag
    // is set.
    EXPECT_LT(callback.Entries().size(), 1000);
}
