// Fixture of the tests with the real index service; see the header.
#include "ServiceDataRoot.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ChildProcess.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "core/AppPath.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"

namespace sxtest {

namespace {

// Seams: the built service, short service intervals, short polls; the bounds
// only cost time when something is wrong.
const char* const kSeams[][2] = {
    {"SX_INDEXER_STATUS_MS", "200"},      {"SX_INDEX_COMMIT_MS", "500"},
    {"SX_INDEX_MERGE_MS", "1000"},        {"SX_CHANGE_COMMIT_MS", "300"},
    {"SX_CHANGE_QUIET_MS", "300"},        {"SX_SERVICE_COMMAND_WAIT_MS", "5000"},
    {"SX_GUI_LOAD_POLL_MS", "100"},       {"SX_GUI_SERVICE_WAIT_MS", "30000"},
    {"SX_SERVICE_STOP_WAIT_MS", "30000"}, {"SX_GUI_INDEX_CREATE_WAIT_MS", "90000"},
};

// A process can end between the listing of /proc and this read, and others may not be readable;
// both give an empty array, which matches nothing.
QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QString("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Live processes other than this one that run with this test's data root.
QList<qint64> DataRootProcesses() {
    // The environ file holds NAME=value entries separated by zero bytes. Comparing whole entries
    // keeps a data root such as /tmp/a from matching /tmp/ab.
    const QByteArray marker = "XDG_DATA_HOME=" + qgetenv("XDG_DATA_HOME");
    QList<qint64> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // This process carries the same variable; without the getpid() test, TearDown would kill
        // the test itself.
        if (numeric && pid != getpid() && ProcFile(pid, "environ").split('\0').contains(marker)) {
            pids << pid;
        }
    }
    return pids;
}

}  // namespace

void ServiceDataRootTest::SetUp() {
    // Both macros return from SetUp, so nothing below is prepared in this process.
    if (RanInOwnProcess()) {
        // A failed copy must keep the body from running here, unprepared.
        ASSERT_FALSE(HasFailure()) << "failed in a process of its own, see above";
        GTEST_SKIP() << "ran in a process of its own, see above";
    }
    qputenv("SX_SERVICE_PROGRAM", QFileInfo(SX_SERVICE_BUILT).canonicalFilePath().toUtf8());
    qunsetenv("QTSERVICE_RUN");
    // Set before the manager exists, and inherited by the processes started from here.
    for (const auto& seam : kSeams) {
        qputenv(seam[0], seam[1]);
    }
    m_tree = MakeTempDir("tree");
    ASSERT_TRUE(WriteFile(m_tree + "/hello.txt", "hello service world"));
    IndexOnlyTextFilesBelow(m_tree);
    // Makes the rule singleton take up the rules just written for the tree.
    CSingleton<CIndexRuleMgr>::Instance()->Reload();
    m_window = std::make_unique<RecordingWindow>();
    m_msgLoop = new CMsgLoop(m_window.get(), &m_ui);
}

void ServiceDataRootTest::TearDown() {
    // The manager goes first, so it is no longer at work when the processes are killed.
    m_mgr.reset();
    for (qint64 pid : DataRootProcesses()) {
        ::kill(pid_t(pid), SIGKILL);
    }
    CIndexRuleMgr::SetVolumeSource({});
    ReleaseSettings();
}

QStringList ServiceDataRootTest::LoadToTheEnd() {
    // Capturing begins before the manager is built, so the lines of its start are included.
    StdoutCapture log;
    // On a second call the new manager is constructed before the assignment destroys the old one.
    m_mgr = std::make_unique<CSearchMgr>();
    m_mgr->Start(m_msgLoop);
    const bool ended = WaitUntil([this] { return m_mgr->isFinished(); }, 240000);
    const QStringList lines = log.Lines();
    EXPECT_TRUE(ended);
    return lines;
}

bool ServiceDataRootTest::FindsOneFile(const QString& word) {
    // Without this, the end of an earlier search could be taken for the end of this one.
    m_ui.Clear();
    m_mgr->Search(word, m_tree, "*", "*", SEARCH_PHRASE, false);
    return m_ui.WaitFinished() && m_ui.Ids().size() == 1;
}

QString ServiceDataRootTest::TreeIndexFile() const {
    // The name derives from the device of m_tree, so SetUp must have created the tree.
    return MakeIndexFilePath(GetIndexFolder(), MakeIndexName(GetPathDevice(m_tree)));
}

}  // namespace sxtest
