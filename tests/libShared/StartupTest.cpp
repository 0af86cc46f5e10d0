// Start-up steps: application identity, working folder and the start-up log.
#include "ChildProcess.h"
#include "core/Startup.h"

#include "TestEnvironment.h"
#include "core/AppPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>

namespace {

// Runs the start-up steps for real and checks their process-wide effects: current folder, library
// paths, application names, the mode of new files and the lines logged. The log test sets up the
// application first and then reads back the single log file.
TEST(Startup, SetupApplicationSetsIdentityFolderAndOwnerOnlyFiles) {
    SetupApplication();
    EXPECT_EQ(QDir::currentPath(), QCoreApplication::applicationDirPath());
    // Qt keeps only library folders that exist, so the "lib" folder is not checked here.
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(QCoreApplication::applicationName(), "Serlix");
    EXPECT_FALSE(QCoreApplication::organizationDomain().isEmpty());

    const QString file = sxtest::TestRoot() + "/created.txt";
    ASSERT_TRUE(sxtest::WriteFile(file, "x"));
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(Startup, StartupLogWritesTwentyOneLinesToTheLogFile) {
    SX_RUN_IN_OWN_PROCESS();
    SetupApplication();
    logStartupEnvironment();
    const QFileInfoList files = QDir(GetLogPath()).entryInfoList({"*.log"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The text after the last line break would count as an empty line, so empty parts are dropped.
    const QStringList lines = QString::fromUtf8(sxtest::ReadFile(files.first().filePath()))
                                  .split('\n', Qt::SkipEmptyParts);
    // This has to stop the test on a mismatch, because fixed positions up to 13 are read below.
    ASSERT_EQ(lines.size(), 21);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(" : main]\t")) << line.toStdString();
    }
    EXPECT_TRUE(lines[0].endsWith("Serlix"));
    EXPECT_TRUE(lines[13].endsWith(GetLogPath()));
}

}  // namespace
