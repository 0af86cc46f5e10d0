// The per-user instance lock: where it lives, what it records, that another
// process cannot take it while it is held, and that a dead holder's lock is taken over.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>

#include "ChildProcess.h"
#include "SharedDataRoot.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "host/InstanceLock.h"
#include "service/ServiceName.h"

namespace {

constexpr char kChildEnv[] = "SX_TEST_INSTANCELOCK_CHILD";

QByteArray FirstLine(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// Child: tries the lock on the parent's data root and exits 0 when the outcome is
// the one the parent expects ("held": refused, "free": taken).
TEST(InstanceLockChild, TryLock) {
    const QString expect = qEnvironmentVariable(kChildEnv);
    if (expect.isEmpty()) {
        GTEST_SKIP() << "runs as a child of the instance lock tests";
    }
    ASSERT_TRUE(sxtest::AdoptParentDataRoot());
    EXPECT_EQ(CInstanceLock::Acquire(), expect == "free");
}

bool ChildSees(const char* expect) {
    QProcessEnvironment env = sxtest::ParentDataRootEnv();
    env.insert(kChildEnv, expect);
    auto child = sxtest::StartSelf("InstanceLockChild.TryLock", env);
    return sxtest::FinishedWell(*child);
}

TEST(InstanceLockTest, LockFileIsPerUserBelowTheDataRootAndRecordsOurPid) {
    EXPECT_EQ(CInstanceLock::Path(),
              GetDataDir() + "/lock/sxservice." + AccountNameOrUid(::getuid()) + ".lock");
    ASSERT_TRUE(CInstanceLock::Acquire());
    ASSERT_TRUE(CInstanceLock::Acquire());  // again: still ours
    EXPECT_TRUE(CInstanceLock::IsHeld());
    EXPECT_EQ(FirstLine(CInstanceLock::Path()), QByteArray::number(qint64(::getpid())));
    EXPECT_EQ(QFileInfo(CInstanceLock::Path()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(InstanceLockTest, AnotherProcessGetsItOnlyAfterRelease) {
    ASSERT_TRUE(CInstanceLock::Acquire());
    EXPECT_TRUE(ChildSees("held"));
    CInstanceLock::Release();
    EXPECT_FALSE(CInstanceLock::IsHeld());
    EXPECT_FALSE(QFile::exists(CInstanceLock::Path()));
    EXPECT_TRUE(ChildSees("free"));
    EXPECT_TRUE(CInstanceLock::Acquire());  // the child has ended: free again
}

TEST(InstanceLockTest, LockOfAHolderThatNoLongerRunsIsTakenOver) {
    SX_RUN_IN_OWN_PROCESS();
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    ASSERT_GT(deadPid, 0);
    ASSERT_TRUE(
        sxtest::WriteFile(CInstanceLock::Path(), QByteArray::number(deadPid) + "\nsxservice\n" +
                                                     QSysInfo::machineHostName().toUtf8() + "\n"));
    ASSERT_TRUE(CInstanceLock::Acquire());
    EXPECT_EQ(FirstLine(CInstanceLock::Path()), QByteArray::number(qint64(::getpid())));
}

}  // namespace
