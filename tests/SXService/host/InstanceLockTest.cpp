// The per-user instance lock: where its files live, what they record, that another
// process cannot take it while it is held (also one that shares only the runtime
// folder, as a start after the data root was removed does, or only the data root),
// and that a dead holder's lock is taken over.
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
// The parent's runtime folder, for a child that is to share it.
constexpr char kParentRuntimeEnv[] = "SX_TEST_INSTANCELOCK_RUNTIME";

QByteArray FirstLine(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// Child: tries the lock on the parent's data root or runtime folder (or both) and
// exits 0 when the outcome is the one the parent expects ("held": refused,
// "free": taken).
TEST(InstanceLockChild, TryLock) {
    const QString expect = qEnvironmentVariable(kChildEnv);
    if (expect.isEmpty()) {
        GTEST_SKIP() << "runs as a child of the instance lock tests";
    }
    sxtest::AdoptParentDataRoot();
    if (qEnvironmentVariableIsSet(kParentRuntimeEnv)) {
        qputenv("XDG_RUNTIME_DIR", qgetenv(kParentRuntimeEnv));
    }
    EXPECT_EQ(CInstanceLock::Acquire(), expect == "free");
}

enum Shared { DataRootAndRuntime, DataRootOnly, RuntimeOnly };

bool ChildSees(const char* expect, Shared shared = DataRootAndRuntime) {
    QProcessEnvironment env;
    if (shared != RuntimeOnly) {
        env = sxtest::ParentDataRootEnv();
    }
    if (shared != DataRootOnly) {
        env.insert(kParentRuntimeEnv, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    }
    env.insert(kChildEnv, expect);
    auto child = sxtest::StartSelf("InstanceLockChild.TryLock", env);
    return sxtest::FinishedWell(*child);
}

TEST(InstanceLockTest, LockFilesArePerUserInTheRuntimeFolderAndTheDataRootAndRecordOurPid) {
    const QString name = "sxservice." + AccountNameOrUid(::getuid()) + ".lock";
    EXPECT_EQ(CInstanceLock::Paths(),
              (QStringList{qEnvironmentVariable("XDG_RUNTIME_DIR") + "/" + name,
                           GetDataDir() + "/lock/" + name}));
    EXPECT_EQ(CInstanceLock::Path(), CInstanceLock::Paths().first());
    ASSERT_TRUE(CInstanceLock::Acquire());
    ASSERT_TRUE(CInstanceLock::Acquire());  // again: still ours
    EXPECT_TRUE(CInstanceLock::IsHeld());
    for (const QString& path : CInstanceLock::Paths()) {
        EXPECT_EQ(FirstLine(path), QByteArray::number(qint64(::getpid()))) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
            << path.toStdString();
    }
}

TEST(InstanceLockTest, AnotherProcessGetsItOnlyAfterRelease) {
    ASSERT_TRUE(CInstanceLock::Acquire());
    // A start whose data root is another (the first one's was removed) meets the
    // runtime folder's lock; one with another runtime folder meets the data root's.
    for (const Shared shared : {DataRootAndRuntime, RuntimeOnly, DataRootOnly}) {
        EXPECT_TRUE(ChildSees("held", shared)) << shared;
    }
    CInstanceLock::Release();
    EXPECT_FALSE(CInstanceLock::IsHeld());
    for (const QString& path : CInstanceLock::Paths()) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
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
