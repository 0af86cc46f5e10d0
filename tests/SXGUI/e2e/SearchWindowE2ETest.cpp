// The search program end to end, as a user meets it: the real sxgui (which
// installs and starts the real sxservice) on an Xvfb display, xdotool as the
// hands. In a data root, service name and HTTP port of the test's own, over a
// folder of text documents the test writes: the window loads (the index is
// waited for), a typed word + Return searches, the filter panel opens, a typed
// folder + Return searches that folder; each search's hit count (the program's
// search-end log line) is the number of fixture files holding the word (in that
// folder) and equals the count of the program's HTTP programming interface for
// the same pattern and folder; Escape as a search starts quits the program, which
// ends by itself with 0. The screen is saved after each step to
// build/screenshots/e2e/.
//
// The test runs itself again under `xvfb-run -a` (the copy does the work); it is
// skipped, saying why, only where xvfb-run or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <memory>

#include "ChildProcess.h"
#include "DesktopHands.h"
#include "SdkCount.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "core/AppPath.h"
#include "settings/SettingAccess.h"

namespace {

using sxtest::WaitUntil;

constexpr char kInXvfb[] = "SX_E2E_IN_XVFB";
constexpr int kXvfbRunMs = 480000;
constexpr int kXvfbAttempts = 3;
constexpr int kIndexMs = 180000;
constexpr int kStepMs = 60000;
constexpr char kWord[] = "harbour";

// The fixture folder: (relative path, text); "harbour" is in five files, two of
// them in "sub".
const char* const kDocuments[][2] = {
    {"harbour-notes.txt", "the harbour lights and the lantern"},
    {"letter.txt", "a letter about the harbour master"},
    {"recipe.txt", "bread flour water salt"},
    {"trip.txt", "boats in the harbour at dawn"},
    {"sub/log.txt", "harbour log of the old ferry"},
    {"sub/map.txt", "map of the harbour and the meadow"},
    {"sub/plain.txt", "nothing to find here"},
};

// Seams: the service commits and reports quickly; the window polls quickly.
const char* const kSeams[][2] = {
    {"SX_INDEXER_STATUS_MS", "200"},
    {"SX_INDEX_COMMIT_MS", "500"},
    {"SX_INDEX_MERGE_MS", "1000"},
    {"SX_CHANGE_COMMIT_MS", "300"},
    {"SX_CHANGE_QUIET_MS", "300"},
    {"SX_GUI_LOAD_POLL_MS", "100"},
    {"SX_GUI_SERVICE_WAIT_MS", "30000"},
    {"SX_SERVICE_STOP_WAIT_MS", "30000"},
    {"SX_GUI_INDEX_CREATE_WAIT_MS", "90000"},
    {"SX_INDEX_STAT_POLL_MS", "300"},
};

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QString("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends every process other than this one that runs with this test's data root.
void EndDataRootProcesses() {
    const QByteArray marker = "XDG_DATA_HOME=" + qgetenv("XDG_DATA_HOME");
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid != getpid() && ProcFile(pid, "environ").split('\0').contains(marker)) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
}

// The log files of the data root joined (the file sink flushes every line).
QString DataRootLog() {
    QString text;
    QDirIterator files(GetLogPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        text += QString::fromUtf8(sxtest::ReadFile(files.next()));
    }
    return text;
}

// The hit counts of the search-end lines of the log, in order.
QList<int> SearchEndCounts() {
    static const QRegularExpression line("Search ended with ([0-9]+) hits in");
    QList<int> counts;
    auto matches = line.globalMatch(DataRootLog());
    while (matches.hasNext()) {
        counts << matches.next().captured(1).toInt();
    }
    return counts;
}

class SearchWindowE2ETest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_gui) {
            m_gui->kill();
            m_gui->waitForFinished(kStepMs);
        }
        EndDataRootProcesses();
    }

    // Runs this test again under xvfb-run; false when it ran here already. Two
    // servers started at once may pick the same display, and then one of them
    // fails before the copy runs: that start is tried again.
    bool RanUnderXvfb() {
        if (qEnvironmentVariableIsSet(kInXvfb)) {
            sxtest::WriteFile(qEnvironmentVariable(kInXvfb), "started");
            return false;
        }
        const QString started = sxtest::TestRoot() + "/copy-started";
        int exitCode = -1;
        for (int attempt = 0; attempt < kXvfbAttempts && !QFile::exists(started); ++attempt) {
            exitCode = RunCopyUnderXvfb(started);
        }
        EXPECT_EQ(exitCode, 0) << "the copy under xvfb-run failed, see above";
        return true;
    }

    // The copy's exit code; -1 when it did not end normally in time.
    static int RunCopyUnderXvfb(const QString& startedFile) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kInXvfb, startedFile);
        env.insert("SX_TEST_OWN_NAMES", "1");
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start("xvfb-run",
                   {"-a", "-s", "-screen 0 1600x1000x24", QCoreApplication::applicationFilePath(),
                    QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        if (!copy.waitForFinished(kXvfbRunMs)) {
            copy.kill();
            copy.waitForFinished(kStepMs);
            return -1;
        }
        return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    }

    void WriteDocuments() {
        m_tree = QFileInfo(sxtest::MakeTempDir("docs")).canonicalFilePath();
        for (const auto& doc : kDocuments) {
            ASSERT_TRUE(sxtest::WriteFile(m_tree + "/" + doc[0], doc[1]));
        }
        sxtest::IndexOnlyTextFilesBelow(m_tree);
        ReleaseSettings();
    }

    void StartGui() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("SX_SERVICE_NAME", QString("sxservice-e2e%1").arg(getpid()));
        env.insert("SX_SERVICE_PROGRAM", QFileInfo(SX_SERVICE_BUILT).canonicalFilePath());
        env.insert("SX_RPC_HTTP_PORT", QString::number(m_port));
        env.insert("SX_UI_LANGUAGES", "en-US");
        env.remove("QTSERVICE_RUN");
        for (const auto& seam : kSeams) {
            env.insert(seam[0], seam[1]);
        }
        m_gui = std::make_unique<QProcess>();
        m_gui->setProcessEnvironment(env);
        m_gui->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_gui->setStandardOutputFile(sxtest::TestRoot() + "/sxgui.out");
        m_gui->start(SX_SXGUI_BUILT, {"/ns"});
        ASSERT_TRUE(m_gui->waitForStarted(kStepMs));
    }

    // Waits until the service has indexed the documents and the window has loaded
    // the index (their log lines).
    bool WaitForIndex() {
        return WaitUntil(
                   [] {
                       const QString log = DataRootLog();
                       return log.contains("Index all done") &&
                              log.contains("Index service is running.");
                   },
                   kIndexMs) &&
               WaitUntil([this] { return sxtest::SdkSearchCount(m_port, kWord, "/") == 5; },
                         kIndexMs);
    }

    // Waits for the next search-end line and returns its count (-1: none came).
    int NextSearchCount(int seen) {
        QList<int> counts;
        const bool came = WaitUntil(
            [&] {
                counts = SearchEndCounts();
                return counts.size() > seen;
            },
            kStepMs);
        return came ? counts.at(seen) : -1;
    }

    void Step(const QString& name) { EXPECT_TRUE(m_hands.Shoot(name)) << name.toStdString(); }

    QString m_tree;
    quint16 m_port = FreePort();
    std::unique_ptr<QProcess> m_gui;
    sxtest::DesktopHands m_hands{QStringLiteral("e2e")};
};

TEST_F(SearchWindowE2ETest, TypedSearchesMatchTheProgrammingInterfaceCounts) {
    for (const char* tool : {"xvfb-run", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        }
    }
    if (RanUnderXvfb()) {
        return;
    }
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty());
    ASSERT_NO_FATAL_FAILURE(WriteDocuments());
    ASSERT_NO_FATAL_FAILURE(StartGui());
    ASSERT_TRUE(m_hands.FindWindow(m_gui->processId(), kStepMs));
    Step("01-started");

    ASSERT_TRUE(WaitForIndex()) << DataRootLog().toStdString();
    // A window whose loading ends while the service still syncs says so in a box,
    // which the user answers.
    if (DataRootLog().contains("Index is syncing.")) {
        ASSERT_TRUE(m_hands.AnswerBox(m_gui->processId(), kStepMs));
    }
    // A start slowed down by a loaded machine may have left another box (a service
    // that took longer to start than the window waited); the user answers it too.
    ASSERT_TRUE(m_hands.AnswerOpenBoxes(m_gui->processId(), kStepMs))
        << DataRootLog().toStdString();
    Step("02-loaded");

    // A word typed into the search box, then Return.
    const int before = SearchEndCounts().size();
    ASSERT_TRUE(m_hands.Focus());
    ASSERT_TRUE(m_hands.Keys({"ctrl+f"}));
    ASSERT_TRUE(m_hands.Type(kWord));
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    const int wordHits = NextSearchCount(before);
    Step("03-word-search");
    EXPECT_EQ(wordHits, 5) << DataRootLog().right(4000).toStdString();
    EXPECT_EQ(wordHits, sxtest::SdkSearchCount(m_port, kWord, "/"));

    // The filter panel: the search left the focus on the search button; the next
    // one is the filter button, which Space presses.
    ASSERT_TRUE(m_hands.Keys({"Tab", "space"}));
    Step("04-filter-panel");

    // The folder box: from the search box (Ctrl+F) back through the toolbar's
    // search-type box, the result list and the type and name boxes; its text
    // selected, a typed folder, then Return.
    ASSERT_TRUE(m_hands.Keys(
        {"ctrl+f", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a"}));
    const QString folder = m_tree + "/sub";
    ASSERT_TRUE(m_hands.Type(folder));
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    const int folderHits = NextSearchCount(before + 1);
    Step("05-folder-search");
    EXPECT_EQ(folderHits, 2);
    EXPECT_EQ(folderHits, sxtest::SdkSearchCount(m_port, kWord, folder));

    // Quitting as a search starts (Return, then Escape): the program saves, waits
    // for its search threads and ends by itself with 0 (the forced exit after
    // 5 s would give 1).
    ASSERT_TRUE(m_hands.Keys({"ctrl+f", "Return", "Escape"}));
    ASSERT_TRUE(m_gui->waitForFinished(kStepMs)) << DataRootLog().right(4000).toStdString();
    EXPECT_EQ(m_gui->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_gui->exitCode(), 0);
    EXPECT_TRUE(DataRootLog().contains("Serlix quit."));
}

}  // namespace
