// The inotify platform watcher on real folders: which events become which file
// actions, folders reported with a trailing "/", new folders watched at once
// when the folder filter admits them,
// ended watches dropped, and a queue overflow reported.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "TestEnvironment.h"
#include "indexer/FileWatchListener.h"
#include "indexer/FileWatcherLinux.h"

namespace {

// Records "action dir+name" lines.
class RecordingListener : public FW::IFileWatchListener {
public:
    void OnFileChange(qint64, const QString& dir, const QString& name,
                      FW::FileAction action) override {
        lines << QString::number(action) + ' ' + dir + name;
    }
    void ResetCommitTimer() override {}
    QStringList lines;
};

class FileWatcherLinuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = sxtest::MakeTempDir("watched") + '/';
        ASSERT_GE(m_watcher.WatchDirectory(m_root, &m_listener), 0);
    }
    // Polls until the listener has seen line.
    bool PollFor(const QString& line) {
        return sxtest::WaitUntil(
            [&] {
                m_watcher.Poll();
                return m_listener.lines.contains(line);
            },
            5000);
    }

    QString m_root;
    RecordingListener m_listener;
    FW::CFileWatcherLinux m_watcher;
};

TEST_F(FileWatcherLinuxTest, EventsBecomeFileActions) {
    ASSERT_TRUE(sxtest::WriteFile(m_root + "a.txt", "alpha"));
    EXPECT_TRUE(PollFor("3 " + m_root + "a.txt"));

    ASSERT_TRUE(QDir().mkdir(m_root + "new.d"));
    EXPECT_TRUE(PollFor("1 " + m_root + "new.d/"));
    EXPECT_EQ(m_watcher.WatchCount(), 2);  // the new folder is watched at once

    ASSERT_TRUE(QFile::rename(m_root + "a.txt", m_root + "new.d/a2.txt"));
    EXPECT_TRUE(PollFor("2 " + m_root + "a.txt"));
    EXPECT_TRUE(PollFor("1 " + m_root + "new.d/a2.txt"));

    ASSERT_TRUE(QFile::remove(m_root + "new.d/a2.txt"));
    EXPECT_TRUE(PollFor("2 " + m_root + "new.d/a2.txt"));
    ASSERT_TRUE(QDir().rmdir(m_root + "new.d"));
    EXPECT_TRUE(PollFor("2 " + m_root + "new.d/"));
    EXPECT_EQ(m_watcher.WatchCount(), 1);
    // No file action came without one of the events above.
    for (const QString& line : m_listener.lines) {
        EXPECT_TRUE(line.startsWith("1 ") || line.startsWith("2 ") || line.startsWith("3 "))
            << line.toStdString();
    }
}

TEST_F(FileWatcherLinuxTest, NewFoldersAreWatchedOnlyWhenTheFilterAdmitsThem) {
    m_watcher.SetFolderFilter([](const QString& dir) { return !dir.endsWith("/skip/"); });
    ASSERT_TRUE(QDir().mkdir(m_root + "skip"));
    ASSERT_TRUE(QDir().mkdir(m_root + "keep"));
    EXPECT_TRUE(PollFor("1 " + m_root + "skip/"));  // still reported
    EXPECT_TRUE(PollFor("1 " + m_root + "keep/"));
    EXPECT_EQ(m_watcher.WatchedDirs(), (QStringList{m_root, m_root + "keep/"}));
}

TEST_F(FileWatcherLinuxTest, UnwatchedFolderReportsNothing) {
    m_watcher.UnwatchDirectory(m_root);
    EXPECT_EQ(m_watcher.WatchCount(), 0);
    ASSERT_TRUE(sxtest::WriteFile(m_root + "b.txt", "beta"));
    EXPECT_FALSE(sxtest::WaitUntil(
        [&] {
            m_watcher.Poll();
            return !m_listener.lines.isEmpty();
        },
        300));
}

TEST_F(FileWatcherLinuxTest, QueueOverflowIsReported) {
    int overflows = 0;
    m_watcher.SetOverflowHandler([&] { ++overflows; });
    const int limit =
        QString::fromLatin1(sxtest::ReadFile("/proc/sys/fs/inotify/max_queued_events").trimmed())
            .toInt();
    ASSERT_GT(limit, 0);
    if (limit > 100000) {
        GTEST_SKIP() << "the event queue limit is too large to fill quickly";
    }
    // Each new file queues a creation and a close after writing.
    for (int i = 0; i < limit / 2 + 16; ++i) {
        const QByteArray path = (m_root + QString::number(i)).toUtf8();
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            m_watcher.Poll();
            return overflows > 0;
        },
        10000));
}

}  // namespace
