// The end-to-end tests' fixture; see the header.
#include "GuiE2ETest.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>

#include "QuickServiceSeams.h"
#include "SdkCount.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "core/AppPath.h"
#include "settings/SettingAccess.h"

namespace sxtest {

namespace {

constexpr char kInXvfb[] = "SX_E2E_IN_XVFB";
constexpr int kXvfbRunMs = 480000;
constexpr int kXvfbAttempts = 3;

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

}  // namespace

void GuiE2ETest::TearDown() {
    if (m_gui) {
        m_gui->kill();
        m_gui->waitForFinished(kE2EStepMs);
    }
    EndDataRootProcesses();
}

bool GuiE2ETest::ToolsMissing(std::string& why) {
    for (const char* tool : {"xvfb-run", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            why = std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
            return true;
        }
    }
    return false;
}

bool GuiE2ETest::RanUnderXvfb() {
    if (qEnvironmentVariableIsSet(kInXvfb)) {
        WriteFile(qEnvironmentVariable(kInXvfb), "started");
        m_port = FreePort();
        return false;
    }
    const QString started = TestRoot() + "/copy-started";
    // The copy of an earlier test of this process left its mark.
    QFile::remove(started);
    int exitCode = -1;
    for (int attempt = 0; attempt < kXvfbAttempts && !QFile::exists(started); ++attempt) {
        exitCode = RunCopyUnderXvfb(started);
    }
    EXPECT_EQ(exitCode, 0) << "the copy under xvfb-run failed, see above";
    return true;
}

int GuiE2ETest::RunCopyUnderXvfb(const QString& startedFile) {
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
        copy.waitForFinished(kE2EStepMs);
        return -1;
    }
    return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}

void GuiE2ETest::WriteDocuments(const QList<QPair<QString, QByteArray>>& documents,
                                const QStringList& otherTypes) {
    m_tree = QFileInfo(MakeTempDir("docs")).canonicalFilePath();
    for (const auto& [path, content] : documents) {
        ASSERT_TRUE(WriteFile(m_tree + "/" + path, content));
    }
    IndexOnlyTextFilesBelow(m_tree);
    for (const QString& ext : otherTypes) {
        IndexTypeBelow(ext, m_tree);
    }
    ReleaseSettings();
}

void GuiE2ETest::StartGui(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("SX_SERVICE_NAME", QString("sxservice-e2e%1").arg(getpid()));
    env.insert("SX_SERVICE_PROGRAM", QFileInfo(SX_SERVICE_BUILT).canonicalFilePath());
    env.insert("SX_RPC_HTTP_PORT", QString::number(m_port));
    env.insert("SX_UI_LANGUAGES", "en-US");
    env.remove("QTSERVICE_RUN");
    InsertQuickServiceSeams(env);
    m_logAtStart = LogSizes();
    m_gui = std::make_unique<QProcess>();
    m_gui->setProcessEnvironment(env);
    m_gui->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_gui->setStandardOutputFile(TestRoot() + "/sxgui.out", QIODevice::Append);
    m_gui->start(m_program, arguments);
    ASSERT_TRUE(m_gui->waitForStarted(kE2EStepMs));
}

bool GuiE2ETest::WaitForIndex(const QString& word, int count) {
    return WaitUntil(
               [] {
                   const QString log = DataRootLog();
                   return log.contains("Index all done") &&
                          log.contains("Index service is running.");
               },
               kE2EIndexMs) &&
           WaitUntil([this, word, count] { return SdkSearchCount(m_port, word, "/") == count; },
                     kE2EIndexMs);
}

int GuiE2ETest::NextSearchCount(int seen) {
    QList<int> counts;
    const bool came = WaitUntil(
        [&] {
            counts = SearchEndCounts();
            return counts.size() > seen;
        },
        kE2EStepMs);
    return came ? counts.at(seen) : -1;
}

bool GuiE2ETest::AnswerStartBoxes() {
    // A window whose loading ends while the service still syncs says so in a box,
    // which the user answers.
    if (LogSince(m_logAtStart).contains("Index is syncing.") &&
        !m_hands.AnswerBox(m_gui->processId(), kE2EStepMs)) {
        return false;
    }
    // A start slowed down by a loaded machine may have left another box (a service
    // that took longer to start than the window waited); the user answers it too.
    return m_hands.AnswerOpenBoxes(m_gui->processId(), kE2EStepMs);
}

// The program saves, waits for its search threads and ends by itself with 0 (the
// forced exit after 5 s would give 1).
bool GuiE2ETest::QuitCleanly() {
    if (!m_hands.Keys({"ctrl+f", "Return", "Escape"}) || !m_gui->waitForFinished(kE2EStepMs)) {
        return false;
    }
    return m_gui->exitStatus() == QProcess::NormalExit && m_gui->exitCode() == 0;
}

// The log files in name order: each program writes files named by its start time,
// so the order is stable while files are written and added (directory order is not).
QStringList GuiE2ETest::LogFiles(const QString& prefix) {
    QStringList files;
    QDirIterator it(GetLogPath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).fileName().startsWith(prefix)) {
            files << file;
        }
    }
    files.sort();
    return files;
}

QString GuiE2ETest::DataRootLog(const QString& prefix) {
    QString text;
    for (const QString& file : LogFiles(prefix)) {
        text += QString::fromUtf8(ReadFile(file));
    }
    return text;
}

QHash<QString, qint64> GuiE2ETest::LogSizes() {
    QHash<QString, qint64> sizes;
    for (const QString& file : LogFiles(QString())) {
        sizes.insert(file, QFileInfo(file).size());
    }
    return sizes;
}

QString GuiE2ETest::LogSince(const QHash<QString, qint64>& sizes) {
    QString text;
    for (const QString& file : LogFiles(QString())) {
        text += QString::fromUtf8(ReadFile(file).mid(int(sizes.value(file, 0))));
    }
    return text;
}

QList<int> GuiE2ETest::SearchEndCounts() {
    static const QRegularExpression line("Search ended with ([0-9]+) hits in");
    QList<int> counts;
    // Only the search program writes them; its files only grow at the end of this text.
    auto matches = line.globalMatch(DataRootLog(QStringLiteral("sxgui_")));
    while (matches.hasNext()) {
        counts << matches.next().captured(1).toInt();
    }
    return counts;
}

}  // namespace sxtest
