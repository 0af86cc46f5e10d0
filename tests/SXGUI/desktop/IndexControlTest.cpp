// Restart and manual sync of the index service against the real sxservice,
// installed for this test's data root: each sync reaches the running service; a
// stopped service is started only when the caller asks; a restart waits for the
// old service to end and starts a new one. Where the real service cannot show a
// case (a service that answers on its command socket but not on its JSON-RPC
// socket, or never ends), a fake command socket in this process stands in for it.
#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "FakeCommandSocket.h"
#include "ServiceProgramTest.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "desktop/IndexControl.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "window/FileActions.h"
#include "window/TreeWidget.h"

class IndexControlTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        // Services started by the controller inherit this process's environment.
        for (const QString& name : m_env.keys()) {
            if (name.startsWith(QLatin1String("SX_"))) {
                qputenv(name.toLatin1().constData(), m_env.value(name).toLocal8Bit());
            }
        }
        ASSERT_EQ(Run({QStringLiteral("-i")}).exitCode, 0);
    }

    // The lines this process logged under "UtilGui" that contain text.
    int OwnLines(sxtest::StdoutCapture& capture, const QString& text) {
        return capture.LinesContaining(QStringLiteral("UtilGui]\t") + text).size();
    }

    // The log line of a folder sync with its outcome ("success." and the like).
    static QString PathLine(const QString& path, const QString& outcome) {
        return QStringLiteral("RPC Send manual sync index path [%1] to index service %2")
            .arg(path, outcome);
    }

    // The service's log lines for the JSON-RPC method.
    int ServiceCalls(const char* method) const {
        return LogCount(QStringLiteral("RpcServer]\t%1\n").arg(QLatin1String(method)));
    }
};

TEST_F(IndexControlTest, EachSyncReachesTheRunningService) {
    ASSERT_TRUE(LaunchService());
    sxtest::StdoutCapture capture;
    const QString folder = m_tree + "/new folder [2]";
    EXPECT_TRUE(UtilGui::IndexSyncAll(false));
    EXPECT_TRUE(UtilGui::IndexSyncFiles({m_tree + "/a.txt", m_tree + "/b.txt"}, false));
    EXPECT_TRUE(UtilGui::IndexSyncFiles({}, true));  // an empty list is still sent
    EXPECT_TRUE(UtilGui::IndexSyncPath(folder, true));

    EXPECT_TRUE(sxtest::WaitUntil([this] {
        return ServiceCalls("SyncIndex") == 1 && ServiceCalls("SyncIndexByFiles") == 2 &&
               ServiceCalls("SyncIndexByFolder") == 1;
    })) << LogText().toStdString();
    EXPECT_EQ(LogCount(QStringLiteral("IndexMgr sync index by path %1.").arg(folder)), 1);
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync all index to index service success."), 1);
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync index files to index service success."), 2);
    EXPECT_EQ(OwnLines(capture, PathLine(folder, QStringLiteral("success."))), 1);
}

TEST_F(IndexControlTest, AStoppedServiceIsStartedOnlyWhenAsked) {
    sxtest::StdoutCapture capture;
    EXPECT_FALSE(UtilGui::IndexSyncAll(false));
    EXPECT_FALSE(UtilGui::IndexSyncFiles({m_tree + "/a.txt"}, false));
    EXPECT_FALSE(UtilGui::IndexSyncPath(m_tree, false));
    // The controller starts the service detached: a started one would show now.
    EXPECT_TRUE(TestProcesses().isEmpty());
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync all index to index service failed."), 1);
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync index files to index service failed."), 1);
    EXPECT_EQ(OwnLines(capture, PathLine(m_tree, QStringLiteral("failed."))), 1);

    // Asked to, the sync starts the service; the request itself is not sent.
    EXPECT_TRUE(UtilGui::IndexSyncPath(m_tree, true));
    EXPECT_EQ(OwnLines(capture, PathLine(m_tree, QStringLiteral("failed, try to start service."))),
              1);
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(sxtest::WaitUntil([this] { return ServicePids().size() == 1; }));
    EXPECT_EQ(ServiceCalls("SyncIndexByFolder"), 0);
}

TEST_F(IndexControlTest, AServiceThatIsNotInstalledCannotBeStarted) {
    ASSERT_EQ(Run({QStringLiteral("-u")}).exitCode, 0);
    sxtest::StdoutCapture capture;
    EXPECT_FALSE(UtilGui::IndexSyncAll(true));
    EXPECT_EQ(OwnLines(capture,
                       "RPC Send manual sync all index to index service failed, try to "
                       "start service."),
              1);
    EXPECT_FALSE(UtilGui::IndexRestartSrv());
    EXPECT_TRUE(TestProcesses().isEmpty());
}

// The command socket answers but the JSON-RPC socket does not: nothing is started.
TEST_F(IndexControlTest, ARunningServiceWithoutItsRpcSocketIsLeftAlone) {
    CFakeCommandSocket running;
    ASSERT_TRUE(running.Listen());
    sxtest::StdoutCapture capture;
    EXPECT_FALSE(UtilGui::IndexSyncAll(true));
    EXPECT_FALSE(UtilGui::IndexSyncFiles({m_tree + "/a.txt"}, true));
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync all index to index service failed."), 1);
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync index files to index service failed."), 1);
    EXPECT_TRUE(TestProcesses().isEmpty());
}

TEST_F(IndexControlTest, RestartWaitsForTheOldServiceAndStartsANewOne) {
    ASSERT_TRUE(LaunchService());
    const qint64 old = LockPid();
    sxtest::StdoutCapture capture;
    EXPECT_TRUE(UtilGui::IndexRestartSrv());
    EXPECT_EQ(OwnLines(capture, "Rrestart to index service success."), 1);
    // The new service answers on its command socket when the restart returns.
    EXPECT_TRUE(QtServiceController(IndexServiceName()).isRunning());
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(sxtest::WaitUntil([&] {
        const qint64 current = LockPid();
        return current != 0 && current != old && ServicePids() == QList<qint64>{current};
    }));
    EXPECT_GE(LogCount(QStringLiteral("IndexMgr stop.")), 1);
}

// The old service answers "terminate" and ends a while later: a start before then
// would be refused, so the restart waits and then starts the real service.
TEST_F(IndexControlTest, RestartWaitsUntilTheOldServiceHasEnded) {
    CFakeCommandSocket old(500);
    ASSERT_TRUE(old.Listen());
    sxtest::StdoutCapture capture;
    EXPECT_TRUE(UtilGui::IndexRestartSrv());
    EXPECT_TRUE(old.Commands().startsWith("terminate\r\n")) << old.Commands().constData();
    EXPECT_EQ(OwnLines(capture, "Rrestart to index service success."), 1);
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(sxtest::WaitUntil([this] { return ServicePids().size() == 1; }));
}

TEST_F(IndexControlTest, RestartWithoutARunningServiceStartsIt) {
    sxtest::StdoutCapture capture;
    EXPECT_TRUE(UtilGui::IndexRestartSrv());
    EXPECT_EQ(OwnLines(capture, "Rrestart to index service success."), 1);
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(sxtest::WaitUntil([this] { return ServicePids().size() == 1; }));
}

// A service that answers "terminate" but does not end: the restart gives up after
// its bound and starts nothing.
TEST_F(IndexControlTest, RestartGivesUpOnAServiceThatDoesNotEnd) {
    qputenv("SX_SERVICE_STOP_WAIT_MS", "1500");
    CFakeCommandSocket stuck;
    ASSERT_TRUE(stuck.Listen());
    sxtest::StdoutCapture capture;
    EXPECT_FALSE(UtilGui::IndexRestartSrv());
    EXPECT_TRUE(stuck.Commands().startsWith("terminate\r\n")) << stuck.Commands().constData();
    EXPECT_EQ(OwnLines(capture, "Rrestart to index service failed."), 1);
    EXPECT_EQ(OwnLines(capture, "The index service did not end within 1500 ms."), 1);
    EXPECT_TRUE(TestProcesses().isEmpty());
}

// The window's file actions ask the running service to re-index what they moved:
// the sources and the destinations, in one request.
TEST_F(IndexControlTest, FilesMovedFromTheResultListAreReindexed) {
    ASSERT_TRUE(LaunchService());
    const QString source = m_tree + "/-rf";
    const QString target = m_tree + "/moved";
    ASSERT_TRUE(sxtest::WriteFile(source, "moved by the window"));
    ASSERT_TRUE(QDir().mkpath(target));
    CTreeWidget list(nullptr);
    auto* row = new QTreeWidgetItem(&list);
    row->setText(CTreeWidget::ColName, QStringLiteral("-rf"));
    row->setText(CTreeWidget::ColFolder, m_tree);
    row->setSelected(true);
    CFileActions::SetFolderChooser([&target](QWidget*, const QString&) { return target; });
    CFileActions actions({nullptr, &list, [](qint64, QString&) { return false; },
                          [](uint) { return false; }, [] {}});
    sxtest::StdoutCapture capture;
    actions.MoveToFolder();
    CFileActions::SetFolderChooser(nullptr);

    EXPECT_EQ(sxtest::ReadFile(target + "/-rf"), "moved by the window");
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return ServiceCalls("SyncIndexByFiles") == 1; }))
        << LogText().toStdString();
    EXPECT_EQ(OwnLines(capture, "RPC Send manual sync index files to index service success."), 1);
}
