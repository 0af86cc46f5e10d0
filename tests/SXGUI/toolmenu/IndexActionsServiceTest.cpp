// The tool menu's index management against the real sxservice, installed for this
// test's data root: syncing all indexes and one folder reaches the service; a new
// schedule is handed to a running service and starts a stopped one; the service
// menu stops (behind the spinner) and starts the service; a rebuild deletes the
// index files only once the service has stopped, starts it and quits; moving the
// index folder within one file system and to /dev/shm keeps every indexed
// document, and the service then works from the new folder. A service that does
// not stop (a stand-in command socket) keeps both from deleting or moving anything.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>
#include <memory>

#include "FakeCommandSocket.h"
#include "ModalDriver.h"
#include "ServiceProgramTest.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "desktop/IndexDataFiles.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexFormat.h"
#include "store/IndexStat.h"
#include "window/IndexPathDlg.h"
#include "window/SXGUI.h"
#include "window/SelfRestart.h"

namespace {

using sxtest::ModalDriver;

class IndexActionsServiceTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        // Services started by the window inherit this process's environment.
        for (const QString& name : m_env.keys()) {
            if (name.startsWith(QLatin1String("SX_"))) {
                qputenv(name.toLatin1().constData(), m_env.value(name).toLocal8Bit());
            }
        }
        ASSERT_EQ(Run({QStringLiteral("-i")}).exitCode, 0);
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/a.txt", "alpha words"));
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/sub/b.txt", "beta words"));
        CSelfRestart::SetLauncher([this](const QString& program, const QStringList& arguments) {
            m_starts << program + " " + arguments.join(' ');
            return true;
        });
    }

    void TearDown() override {
        CSelfRestart::SetLauncher({});
        m_window.reset();
        if (!m_shm.isEmpty()) {
            QDir(m_shm).removeRecursively();
        }
        CServiceProgramTest::TearDown();
    }

    // A shown window (a hidden one shows no message) whose menus know the
    // service's state.
    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        m_window->show();
        const bool running = QtServiceController(IndexServiceName()).isRunning();
        EXPECT_TRUE(sxtest::WaitUntil(
            [&] { return Action(running ? "act1148" : "act1149")->isChecked(); }));
        return *m_window;
    }

    QAction* Action(const char* name) {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // The service has indexed and committed the tree's two documents and is idle.
    void IndexTheTree() {
        ASSERT_TRUE(LaunchService());
        ASSERT_TRUE(SyncFolderAndWait(m_tree));
        ASSERT_TRUE(sxtest::WaitUntil([this] { return IndexedTexts().size() == 2; }));
        ASSERT_TRUE(sxtest::WaitUntil([] {
            CIndexStat stat;
            return stat.Block()->nRenewState == 4;
        }));
    }

    int ServiceCalls(const char* method) const {
        return LogCount(QStringLiteral("RpcServer]\t%1\n").arg(QLatin1String(method)));
    }

    QStringList IndexFileNames(const QString& folder) const {
        QStringList names;
        for (const QString& path : IndexDataFiles(folder)) {
            names << QFileInfo(path).fileName();
        }
        return names;
    }

    // Moves the index to target through the index path dialog and checks that
    // nothing indexed was lost and the service works from there.
    void MoveIndexTo(const QString& target) {
        IndexTheTree();
        const QHash<QString, QString> texts = IndexedTexts();
        ASSERT_FALSE(texts.isEmpty());
        const QString old = GetIndexFolder();
        const QStringList files = IndexFileNames(old);
        ASSERT_FALSE(files.isEmpty());
        MakeWindow();
        ModalDriver driver([&](QWidget* box) {
            if (auto* dialog = qobject_cast<CIndexPathDlg*>(box)) {
                dialog->findChild<QLineEdit*>("path")->setText(target);
                dialog->findChild<QPushButton*>("ok")->click();
                return;
            }
            ModalDriver::Accept(box);
        });
        Action("act1180")->trigger();
        InitSettings();  // the quit after the restart released them
        QString stored;
        GetSettingValue(kSettingIndexDir, stored);
        EXPECT_EQ(stored, target);
        EXPECT_TRUE(IndexDataFiles(old).isEmpty());
        // The files are there whole (the log may have been merged into the
        // database when the service closed).
        const QStringList moved = IndexFileNames(target);
        for (const QString& name : moved) {
            EXPECT_TRUE(files.contains(name)) << name.toStdString();
        }
        EXPECT_EQ(m_starts, QStringList({QCoreApplication::applicationFilePath() + " /ns"}));
        for (const ModalRecord& record : driver.Records()) {
            EXPECT_EQ(record.className, "CIndexPathDlg") << record.text.toStdString();
        }
        // The service was started again, from the new folder, with every document.
        ASSERT_TRUE(WaitForRpc());
        EXPECT_TRUE(SyncFolderAndWait(m_tree));
        EXPECT_TRUE(sxtest::WaitUntil([&] { return IndexedTexts() == texts; }));
        EXPECT_TRUE(IndexDataFiles(old).isEmpty());
    }

    using ModalRecord = sxtest::ModalRecord;

    std::unique_ptr<CSXGUI> m_window;
    QStringList m_starts;
    QString m_shm;
};

TEST_F(IndexActionsServiceTest, SyncAllAndOneFolderReachTheService) {
    IndexTheTree();
    MakeWindow();
    const int before = ServiceCalls("SyncIndex");
    ModalDriver driver([this](QWidget* box) {
        if (auto* chooser = qobject_cast<QFileDialog*>(box)) {
            chooser->setDirectory(m_tree + "/sub");
        }
        ModalDriver::Accept(box);
    });
    Action("act1146")->trigger();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return ServiceCalls("SyncIndex") == before + 1; }));
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_TRUE(driver.Records()[0].textIds.contains("1151"));

    const int folders = ServiceCalls("SyncIndexByFolder");
    m_window->findChild<QAction*>("actSyncButton")->menu()->actions().at(1)->trigger();
    EXPECT_TRUE(
        sxtest::WaitUntil([&] { return ServiceCalls("SyncIndexByFolder") == folders + 1; }));
    const QString folder = m_tree + "/sub/";
    EXPECT_EQ(LogCount(QStringLiteral("IndexMgr sync index by path %1.").arg(folder)), 1);
    ASSERT_EQ(driver.Records().size(), 3);
    EXPECT_EQ(driver.Records()[1].className, "QFileDialog");
    EXPECT_TRUE(driver.Records()[2].textIds.contains("1151"));
    auto* dirs = m_window->findChild<QComboBox*>("m_comboDir");
    EXPECT_EQ(dirs->currentText(), folder);
    EXPECT_GE(dirs->findText(folder), 0);
}

// While the service renews its index a manual sync of everything sends nothing.
TEST_F(IndexActionsServiceTest, SyncAllSendsNothingWhileTheServiceRenews) {
    CFakeCommandSocket renewing;
    ASSERT_TRUE(renewing.Listen());
    CIndexStat stat;
    stat.Block()->nRenewState = 2;
    MakeWindow();
    sxtest::StdoutCapture capture;
    ModalDriver driver;
    Action("act1146")->trigger();
    EXPECT_TRUE(driver.Records().isEmpty());
    EXPECT_EQ(capture.LinesContaining("Manual sync all index.").size(), 1);
    EXPECT_TRUE(capture.LinesContaining("RPC Send manual sync").isEmpty());
    EXPECT_TRUE(renewing.Commands().isEmpty());
}

TEST_F(IndexActionsServiceTest, AScheduleGoesToTheRunningServiceOrStartsIt) {
    ASSERT_TRUE(LaunchService());
    MakeWindow();
    EXPECT_TRUE(m_window->findChild<QMenu*>("m_menuSchedule")->isEnabled());
    Action("act1144")->trigger();
    QString stored;
    GetSettingValue(kSettingIndexSchedule, stored);
    EXPECT_EQ(stored, "2");
    EXPECT_TRUE(sxtest::WaitUntil([this] { return ServiceCalls("SyncSchedule") == 1; }));

    // No service: the schedule starts one, which reads it.
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::Yes));
    Action("act1149")->trigger();
    ASSERT_TRUE(WaitForNoServiceLeft());
    Action("act1145")->trigger();
    GetSettingValue(kSettingIndexSchedule, stored);
    EXPECT_EQ(stored, "4");
    EXPECT_TRUE(WaitForRpc());
}

TEST_F(IndexActionsServiceTest, TheServiceMenuStopsAndStartsTheService) {
    ASSERT_TRUE(LaunchService());
    MakeWindow();
    sxtest::StdoutCapture capture;
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::No));
    Action("act1149")->trigger();  // answered No: it keeps running
    EXPECT_TRUE(Action("act1148")->isChecked());
    EXPECT_EQ(ServicePids().size(), 1);

    driver.SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Action("act1149")->trigger();
    ASSERT_EQ(driver.Records().size(), 2);
    EXPECT_EQ(driver.Records()[1].textIds, QStringList({"1100", "1150"}));
    // It returns once the service has closed its indexes and stopped answering.
    EXPECT_FALSE(QtServiceController(IndexServiceName()).isRunning());
    EXPECT_TRUE(Action("act1149")->isChecked());
    EXPECT_EQ(capture.LinesContaining("Stop index service success.").size(), 1);
    EXPECT_TRUE(WaitForNoServiceLeft());

    Action("act1148")->trigger();
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(Action("act1148")->isChecked());
    EXPECT_EQ(driver.Records().size(), 2);  // starting asks nothing
}

TEST_F(IndexActionsServiceTest, RebuildDeletesTheIndexOnceTheServiceStoppedAndQuits) {
    IndexTheTree();
    const QString folder = GetIndexFolder();
    const QStringList files = IndexDataFiles(folder);
    ASSERT_FALSE(files.isEmpty());
    ASSERT_TRUE(sxtest::WriteFile(folder + "/keep.txt", "not index data"));
    MakeWindow();
    sxtest::StdoutCapture capture;
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::No));
    Action("act1220")->trigger();
    EXPECT_FALSE(IndexDataFiles(folder).isEmpty());
    EXPECT_EQ(ServicePids().size(), 1);

    driver.SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Action("act1220")->trigger();
    ASSERT_EQ(driver.Records().size(), 2);
    EXPECT_EQ(driver.Records()[1].textIds, QStringList({"1220", "1221"}));
    const QStringList stopped = capture.LinesContaining("Stop index service success.");
    EXPECT_EQ(stopped.size(), 1);
    for (const QString& file : files) {
        if (file.endsWith(".sxi")) {
            EXPECT_EQ(capture.LinesContaining("Remove index data file " + file + ".").size(), 1)
                << file.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(folder + "/keep.txt"));
    // The service comes back and builds the index anew; the program quits.
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(
        sxtest::WaitUntil([&] { return capture.LinesContaining("Serlix quit.").size() == 1; }));
    EXPECT_TRUE(SyncFolderAndWait(m_tree));
    EXPECT_TRUE(sxtest::WaitUntil([this] { return IndexedTexts().size() == 2; }));
}

TEST_F(IndexActionsServiceTest, MovingTheIndexWithinOneFileSystemKeepsEveryDocument) {
    MoveIndexTo(sxtest::MakeTempDir("moved") + "/Serlix");
}

TEST_F(IndexActionsServiceTest, MovingTheIndexToDevShmKeepsEveryDocument) {
    m_shm = "/dev/shm/sxtest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    MoveIndexTo(m_shm + "/Serlix");
}

// The service answers "terminate" but never ends: after the bounded wait the
// window says so, and neither rebuild nor move touches a file or the setting.
TEST_F(IndexActionsServiceTest, NothingIsDeletedOrMovedWhileTheServiceDoesNotStop) {
    qputenv("SX_SERVICE_STOP_WAIT_MS", "1500");
    const QString folder = GetIndexFolder();
    ASSERT_TRUE(sxtest::WriteFile(folder + "/home.sxi", "index"));
    CFakeCommandSocket stuck;
    ASSERT_TRUE(stuck.Listen());
    MakeWindow();
    const QString target = sxtest::MakeTempDir("target") + "/Serlix";
    ModalDriver driver([&](QWidget* box) {
        if (auto* dialog = qobject_cast<CIndexPathDlg*>(box)) {
            dialog->findChild<QLineEdit*>("path")->setText(target);
            dialog->findChild<QPushButton*>("ok")->click();
            return;
        }
        auto* message = qobject_cast<QMessageBox*>(box);
        if (message != nullptr && message->button(QMessageBox::Yes) != nullptr) {
            message->button(QMessageBox::Yes)->click();
            return;
        }
        ModalDriver::Accept(box);
    });
    sxtest::StdoutCapture capture;
    Action("act1220")->trigger();
    Action("act1180")->trigger();
    EXPECT_TRUE(stuck.Commands().startsWith("terminate\r\n")) << stuck.Commands().constData();
    EXPECT_EQ(sxtest::ReadFile(folder + "/home.sxi"), "index");
    EXPECT_TRUE(IndexDataFiles(target).isEmpty());
    QString stored;
    GetSettingValue(kSettingIndexDir, stored);
    EXPECT_EQ(QDir::cleanPath(stored), QDir::cleanPath(folder));
    EXPECT_EQ(capture.LinesContaining("Stop index service failed.").size(), 2);
    int told = 0;
    for (const sxtest::ModalRecord& record : driver.Records()) {
        told += record.text.contains("did not stop") ? 1 : 0;
    }
    EXPECT_EQ(told, 2);
    EXPECT_TRUE(m_starts.isEmpty());
    EXPECT_TRUE(capture.LinesContaining("Serlix quit.").isEmpty());
}

}  // namespace
