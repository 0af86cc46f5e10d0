// How the real service stops by itself: when the disk guard fires (tripped through
// its limit's seam on a disk with room) it stops its pipeline and every worker
// thread before the program leaves main, in the foreground run and as service
// process, without a crash and without waiting on itself; when its data root, its
// lock file or its socket is removed while it runs it notices at a status pass,
// says why and stops, and a second start made before it noticed is refused.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "host/InstanceLock.h"
#include "settings/CrossProcessLock.h"
#include "settings/SettingAccess.h"
#include "store/IndexStat.h"

namespace {

// Far above any disk's free space: the guard fires at the first working pass.
constexpr char kTrippedDiskLimit[] = "4611686018427387904";
// How long a stop may take on a loaded machine; the stop itself takes well under
// a second, a stop that waited on its own answer would take the command wait.
constexpr int kStopBoundMs = 30000;
constexpr char kCommandWaitMs[] = "60000";

class ServiceStopTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        m_env.insert(QStringLiteral("SX_SERVICE_COMMAND_WAIT_MS"), QLatin1String(kCommandWaitMs));
    }

    // Text files for the pipeline to work on while the service stops.
    void FillTree(int files) const {
        for (int i = 0; i < files; ++i) {
            ASSERT_TRUE(sxtest::WriteFile(m_tree + QStringLiteral("/doc%1.txt").arg(i),
                                          "words the pipeline is reading when it is stopped\n"));
        }
    }

    // Waits (bounded) until process ends, calling poll on each look; false when
    // it is still running.
    static bool Ended(
        QProcess& process, const std::function<void()>& poll = [] {}) {
        return sxtest::WaitUntil(
            [&] {
                poll();
                return process.state() == QProcess::NotRunning;
            },
            kStopBoundMs);
    }

    static QString ReadAll(const QString& path) {
        return QString::fromUtf8(sxtest::ReadFile(path));
    }
};

// Whether the process has come to a stop (state "T" in /proc/<pid>/stat).
bool IsStopped(qint64 pid) {
    const QByteArray stat = sxtest::ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.mid(end + 2, 1) == "T";
}

// Stops the process at a moment when it does not hold the settings lock, which
// the second start takes on its way to the instance lock; false when no such
// moment came within the bound.
bool HoldOutsideTheSettingsLock(qint64 pid) {
    return sxtest::WaitUntil([pid] {
        if (::kill(pid_t(pid), SIGSTOP) != 0 ||
            !sxtest::WaitUntil([pid] { return IsStopped(pid); })) {
            return false;
        }
        if (CCrossProcessLock(SettingsLockKey(), 0).IsLocked()) {
            return true;
        }
        ::kill(pid_t(pid), SIGCONT);
        return false;
    });
}

// A clean end: exit status 0, no signal, no abort text of a thread or object
// still in use while the program's static objects are destroyed.
void ExpectCleanEnd(const QProcess& process, const QString& err, const char* name) {
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << name << err.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << name << err.toStdString();
    EXPECT_FALSE(err.contains("pure virtual")) << name << err.toStdString();
    EXPECT_FALSE(err.contains("terminate called")) << name << err.toStdString();
}

TEST_F(ServiceStopTest, DiskGuardStopsThePipelineBeforeTheProgramEnds) {
    struct Case {
        const char* name;
        QStringList args;
        bool asService;  // QTSERVICE_RUN: the service process with its command socket
    };
    const Case kCases[] = {
        {"foreground run", {QStringLiteral("-exec_debug")}, false},
        {"service process", {}, true},
    };
    FillTree(300);
    m_env.insert(QStringLiteral("SX_INDEXER_DISK_LIMIT"), QLatin1String(kTrippedDiskLimit));
    for (const Case& c : kCases) {
        QProcessEnvironment env = m_env;
        if (c.asService) {
            env.insert(QStringLiteral("QTSERVICE_RUN"), QStringLiteral("1"));
        }
        const QString out = m_outputDir + "/" + c.name + ".out";
        const QString err = m_outputDir + "/" + c.name + ".err";
        QProcess service;
        service.setProcessEnvironment(env);
        service.setStandardOutputFile(out);
        service.setStandardErrorFile(err);
        QElapsedTimer stopping;
        stopping.start();
        service.start(ServiceProgram(), c.args);
        ASSERT_TRUE(service.waitForStarted()) << c.name;
        // Every pass is a working one, the first ones while the pipeline reads the
        // tree: the block says a renew runs (written again after the service's
        // own renews and its reset of the block).
        CIndexStat stat(IndexStatKindIndex);
        ASSERT_TRUE(Ended(service, [&stat] { stat.Block()->nRenewState = IndexStatWorking; }))
            << c.name;
        EXPECT_LT(stopping.elapsed(), kStopBoundMs) << c.name;
        ExpectCleanEnd(service, ReadAll(err), c.name);
        const QString log = ReadAll(out);
        EXPECT_TRUE(log.contains("almost full, index service will stop.")) << c.name;
        // The manager stopped its components before the program ended.
        EXPECT_TRUE(log.contains("IndexMgr stop.")) << c.name;
        EXPECT_TRUE(ServicePids().isEmpty()) << c.name;
    }
}

TEST_F(ServiceStopTest, RemovedLockFileOrSocketStopsTheService) {
    const QString kRemoved[] = {CInstanceLock::Path(), IndexerSocketPath()};
    for (const QString& path : kRemoved) {
        const std::unique_ptr<QProcess> service = StartForeground();
        ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
        ASSERT_TRUE(Ended(*service)) << path.toStdString();
        ExpectCleanEnd(*service, ReadAll(m_outputDir + "/foreground.err"),
                       path.toUtf8().constData());
        EXPECT_TRUE(ReadAll(m_outputDir + "/foreground.out")
                        .contains(path + " is gone, index service will stop."))
            << path.toStdString();
    }
}

TEST_F(ServiceStopTest, RemovedDataRootStopsTheServiceAndNoSecondOneStartsMeanwhile) {
    FillTree(20);
    const std::unique_ptr<QProcess> service = StartForeground();
    const qint64 pid = service->processId();
    // Held before its next status pass, the service cannot have noticed yet.
    ASSERT_TRUE(HoldOutsideTheSettingsLock(pid));
    ASSERT_TRUE(QDir(GetDataDir()).removeRecursively());
    const RunResult second = Run({QStringLiteral("-exec_debug")});
    ::kill(pid_t(pid), SIGCONT);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("Serlix indexer cannot run multiple instances per user."))
        << second.out.toStdString();

    ASSERT_TRUE(Ended(*service));
    ExpectCleanEnd(*service, ReadAll(m_outputDir + "/foreground.err"), "data root removed");
    EXPECT_TRUE(ReadAll(m_outputDir + "/foreground.out")
                    .contains(GetDataDir() + " is gone, index service will stop."));
    EXPECT_TRUE(ServicePids().isEmpty());
}

}  // namespace
