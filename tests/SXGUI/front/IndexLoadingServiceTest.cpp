// Index loading with the real index service: a first start in this test's own
// data root installs and starts sxservice (through its controller, never with
// "-e"), waits while it creates the first index and loads that index; an index
// file that stays damaged is reset twice at most, then message 1013. Each test
// runs in a process of its own (environment seams are read once) and ends every
// process of its data root by PID.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ChildProcess.h"
#include "FrontDoubles.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "core/AppPath.h"
#include "front/MsgLoop.h"
#include "front/SearchMgr.h"
#include "rules/IndexRuleMgr.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"

namespace {

// Seams: the built service, short service intervals, short polls; the bounds
// only cost time when something is wrong.
const char* const kSeams[][2] = {
    {"SX_INDEXER_STATUS_MS", "200"},
    {"SX_INDEX_COMMIT_MS", "500"},
    {"SX_INDEX_MERGE_MS", "1000"},
    {"SX_CHANGE_COMMIT_MS", "300"},
    {"SX_CHANGE_QUIET_MS", "300"},
    {"SX_SERVICE_COMMAND_WAIT_MS", "5000"},
    {"SX_GUI_LOAD_POLL_MS", "100"},
    {"SX_GUI_SERVICE_WAIT_MS", "30000"},
    {"SX_SERVICE_STOP_WAIT_MS", "30000"},
    {"SX_GUI_INDEX_CREATE_WAIT_MS", "90000"},
};

QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QString("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Live processes other than this one that run with this test's data root.
QList<qint64> DataRootProcesses() {
    const QByteArray marker = "XDG_DATA_HOME=" + qgetenv("XDG_DATA_HOME");
    QList<qint64> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid != getpid() && ProcFile(pid, "environ").split('\0').contains(marker)) {
            pids << pid;
        }
    }
    return pids;
}

class IndexLoadingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (sxtest::RanInOwnProcess()) {
            // A failed copy must keep the body from running here, unprepared.
            ASSERT_FALSE(HasFailure()) << "failed in a process of its own, see above";
            GTEST_SKIP() << "ran in a process of its own, see above";
        }
        qputenv("SX_SERVICE_PROGRAM", QFileInfo(SX_SERVICE_BUILT).canonicalFilePath().toUtf8());
        qunsetenv("QTSERVICE_RUN");
        for (const auto& seam : kSeams) {
            qputenv(seam[0], seam[1]);
        }
        m_tree = sxtest::MakeTempDir("tree");
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/hello.txt", "hello service world"));
        sxtest::IndexOnlyTextFilesBelow(m_tree);
        CSingleton<CIndexRuleMgr>::Instance()->Reload();
        m_window = std::make_unique<sxtest::RecordingWindow>();
        m_msgLoop = new CMsgLoop(m_window.get(), &m_ui);
    }

    void TearDown() override {
        m_mgr.reset();
        for (qint64 pid : DataRootProcesses()) {
            ::kill(pid_t(pid), SIGKILL);
        }
        CIndexRuleMgr::SetVolumeSource({});
        ReleaseSettings();
    }

    // Loads to the end and returns the log lines written meanwhile.
    QStringList LoadToTheEnd() {
        sxtest::StdoutCapture log;
        m_mgr = std::make_unique<CSearchMgr>();
        m_mgr->Start(m_msgLoop);
        const bool ended = sxtest::WaitUntil([this] { return m_mgr->isFinished(); }, 240000);
        const QStringList lines = log.Lines();
        EXPECT_TRUE(ended);
        return lines;
    }

    static int Count(const QStringList& lines, const QString& text) {
        return lines.filter(text).size();
    }

    int Shown(qint32 textId) const {
        int count = 0;
        for (const auto& shown : m_window->m_shown) {
            count += shown.first == textId ? 1 : 0;
        }
        return count;
    }

    QString m_tree;
    sxtest::RecordingUi m_ui;
    std::unique_ptr<sxtest::RecordingWindow> m_window;
    CMsgLoop* m_msgLoop = nullptr;
    std::unique_ptr<CSearchMgr> m_mgr;
};

TEST_F(IndexLoadingServiceTest, AFirstStartInstallsStartsAndLoadsTheFirstIndex) {
    const QStringList log = LoadToTheEnd();
    QtServiceController controller(IndexServiceName());
    EXPECT_TRUE(controller.isInstalled());
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(Count(log, "Try to install index service."), 1);
    EXPECT_EQ(Count(log, "Try to start index process."), 0) << "the controller started it";
    EXPECT_EQ(Shown(kTextLoadInvalidInstall), 0);

    const QString device = GetPathDevice(m_tree);
    ASSERT_TRUE(m_mgr->DriveIndexes().Contains(device)) << device.toStdString();
    // Loading ends once indexing has begun; the file arrives with a later commit.
    auto found = [this] {
        m_mgr->Flush();
        m_ui.Clear();
        m_mgr->Search("hello", m_tree, "*", "*", SEARCH_PHRASE, false);
        return m_ui.WaitFinished() && m_ui.Ids().size() == 1;
    };
    ASSERT_TRUE(sxtest::WaitUntil(found, 120000));
    QString path;
    EXPECT_TRUE(m_mgr->GetFilePath(*m_ui.Ids().begin(), path, true));
    EXPECT_EQ(path, m_tree + "/hello.txt");
}

TEST_F(IndexLoadingServiceTest, AnIndexThatStaysDamagedIsResetTwiceThenReported) {
    // A volume of the test whose index file is garbage; the service does not know
    // it, so no restart mends it.
    const QString volume = sxtest::MakeTempDir("tree/damaged-volume");
    const QString indexFile = MakeIndexFilePath(GetIndexFolder(), MakeIndexName(volume));
    ASSERT_TRUE(sxtest::WriteFile(indexFile, QByteArray(8192, 'x')));
    SRuleVolumeSource source;
    source.mountedVolumes = [volume] { return QList<SRuleVolume>{{volume, volume}}; };
    source.pathDevice = [volume](const QString&) { return volume; };
    CIndexRuleMgr::SetVolumeSource(source);
    CSingleton<CIndexRuleMgr>::Instance()->Reload();

    const QStringList log = LoadToTheEnd();
    EXPECT_EQ(Count(log, "Serlix will try to rebuild it."), 2);
    EXPECT_EQ(Shown(kTextLoadInvalidInstall), 1);
    EXPECT_TRUE(m_mgr->DriveIndexes().IsEmpty());
    EXPECT_TRUE(QtServiceController(IndexServiceName()).isRunning())
        << "restarted each time, never left stopped";
    EXPECT_TRUE(QFile::exists(indexFile)) << "the manager deletes no index";
}

}  // namespace
