// Log line format, targets, and the rotating file with its pruned archive.
#include "ChildProcess.h"
#include "log/Logger.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <ctime>

namespace {

// Adds up only the files directly in the folder, not those in subfolders. A missing or empty
// folder gives 0, so an upper bound on this sum proves nothing unless files are known to be there.
qint64 TotalSize(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        total += info.size();
    }
    return total;
}

TEST(Logger, LineFormat) {
    // The expected texts hold a fixed clock time, so the zone is pinned first. It stays UTC for
    // whatever runs later in this process.
    setenv("TZ", "UTC", 1);
    tzset();
    const qint64 when = QDateTime(QDate(2024, 5, 6), QTime(13, 45, 1), Qt::UTC).toSecsSinceEpoch();
    // The line number is right-aligned to six places: 23 gets four leading spaces, 123456 fills
    // the field.
    EXPECT_EQ(FormatLogLine(when, "a.cpp", 23, "hello"),
              "[2024/05/06-134501] [   23 : a.cpp]\thello\n");
    EXPECT_EQ(FormatLogLine(when, "a.cpp", 123456, "x"),
              "[2024/05/06-134501] [123456 : a.cpp]\tx\n");
    // Place markers in a message must come out untouched, not be filled in as QString::arg would
    // do.
    EXPECT_EQ(FormatLogLine(when, "a.cpp", 7, "%1 %2"),
              "[2024/05/06-134501] [    7 : a.cpp]\t%1 %2\n");
    // Time 0 is written in another form, with a space and colons.
    EXPECT_EQ(FormatLogLine(0, "b.cpp", 1, "m"), "[1970/01/01 00:00:00] [    1 : b.cpp]\tm\n");
}

TEST(Logger, TargetsSelectStandardOutputAndFile) {
    testing::internal::CaptureStdout();
    WriteLog(LOG_ALL, "early.cpp", 1, "before init");  // no file yet: stdout only, no failure
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("before init"), std::string::npos);

    const QString folder = sxtest::MakeTempDir("log") + "/";
    InitLogger(folder.toStdString());
    testing::internal::CaptureStdout();
    WriteLog(LOG_FILE, "t.cpp", 2, "file only");
    WriteLog(LOG_STDOUT, "t.cpp", 3, "stdout only");
    WriteLog(LOG_ALL, "t.cpp", 4, "both");
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("file only"), std::string::npos);
    EXPECT_NE(out.find("stdout only"), std::string::npos);
    EXPECT_NE(out.find("both"), std::string::npos);

    const QFileInfoList files = QDir(folder).entryInfoList({"*.log"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The file is read while the logger is still in use, so a line must have reached it by the
    // time WriteLog returns.
    const QString text = QString::fromUtf8(sxtest::ReadFile(files.first().filePath()));
    EXPECT_TRUE(text.contains("[    2 : t.cpp]\tfile only\n"));
    EXPECT_FALSE(text.contains("stdout only"));
    EXPECT_TRUE(text.endsWith("\tboth\n"));  // no blank line added after a line
}

TEST(Logger, RotatesIntoArchiveAndPrunesIt) {
    SX_RUN_IN_OWN_PROCESS();
    const QString folder = sxtest::MakeTempDir("log") + "/";
    LogLimits limits;
    limits.rotationSize = 4096;
    limits.archiveMaxSize = 16384;
    limits.minFreeSpace = 0;
    InitLoggerWithLimits(folder.toStdString(), limits);
    const QString filler(100, 'x');
    // Each line takes 138 bytes, so about 30 fill a file of 4096. The 276000 bytes written far
    // exceed the 16384 the archive may keep, so its bound holds only if old files are deleted.
    for (int i = 0; i < 2000; ++i) {  // about 270 KB: many rotations
        WriteLog(LOG_FILE, "r.cpp", i, filler);
    }
    const QString archive = folder + "archive";
    // Files rotated within the same second get a counter after ".log".
    const QStringList archived = QDir(archive).entryList({"*.log*"}, QDir::Files);
    EXPECT_GE(archived.size(), 2);
    EXPECT_LE(TotalSize(archive), limits.archiveMaxSize);
    for (const QFileInfo& info : QDir(archive).entryInfoList(QDir::Files)) {
        // The extra 200 bytes leave room for one 138-byte line that crosses the rotation size.
        EXPECT_LE(info.size(), qint64(limits.rotationSize) + 200) << info.fileName().toStdString();
    }
    // The current file still takes new lines.
    EXPECT_EQ(QDir(folder).entryList({"*.log"}, QDir::Files).size(), 1);
}

}  // namespace
