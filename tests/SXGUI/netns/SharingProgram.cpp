// The sharing machine's search program; see the header.
#include "SharingProgram.h"

#include <unistd.h>

#include <QDirIterator>
#include <QFileInfo>

#include "QuickServiceSeams.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "library/LibraryFile.h"

namespace sxtest {

namespace {

// Runs the search program in another network namespace and follows it through its log files. Start
// points the program at the data root given at construction, WaitServing polls the log there, and
// Stop kills the program so that Start can run it again. Paths are worked out for this process's
// own root and then moved to the other one by Below.
constexpr int kProcessWaitMs = 60000;
constexpr char kServing[] = "Started remote search engine service at 0.0.0.0:9923.";
constexpr char kIndexed[] = "Index all done";

// Where path of this process's data root lies in the data root below root.
QString Below(const QString& root, const QString& path) {
    // Needs a path that begins with TestRoot(): with "/tmp/b" as this root, "/tmp/b/data/x"
    // becomes root + "/data/x".
    return root + path.mid(TestRoot().size());
}

}  // namespace

SharingProgram::SharingProgram(const QString& namespaceName, const QString& root)
    : m_namespace(namespaceName), m_root(root) {}

SharingProgram::~SharingProgram() {
    Stop();
}

bool SharingProgram::Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", m_root + "/data");
    env.insert("XDG_CONFIG_HOME", m_root + "/config");
    env.insert("XDG_RUNTIME_DIR", m_root + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The process id keeps the name the same over a Stop and a second Start in one test run, and
    // apart from other runs.
    env.insert("SX_SERVICE_NAME", QString("sxservice-netns%1").arg(getpid()));
    env.insert("SX_SERVICE_PROGRAM", QFileInfo(SX_SERVICE_BUILT).canonicalFilePath());
    env.insert("SX_UI_LANGUAGES", "en-US");
    env.remove("QTSERVICE_RUN");
    InsertQuickServiceSeams(env);
    m_gui = std::make_unique<QProcess>();
    m_gui->setProcessEnvironment(env);
    m_gui->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Appending keeps the output of the earlier run when the program is started again.
    m_gui->setStandardOutputFile(m_root + "/sxgui.out", QIODevice::Append);
    m_gui->start("ip", {"netns", "exec", m_namespace, SX_SXGUI_BUILT, "/ns"});
    // True says only that `ip` was started; whether the program serves is for WaitServing to tell.
    return m_gui->waitForStarted(kProcessWaitMs);
}

void SharingProgram::Stop() {
    if (m_gui == nullptr) {
        return;
    }
    // `ip netns exec` replaces itself with the program it runs, so this kill hits the search
    // program and not a wrapper.
    m_gui->kill();
    m_gui->waitForFinished(kProcessWaitMs);
    m_gui.reset();
}

bool SharingProgram::WaitServing(int starts, int timeoutMs) {
    return WaitUntil(
        [this, starts] {
            const QString log = Log();
            // The log adds up over restarts: after a second Start the caller asks for 2 start
            // lines, while the indexing line of the first run already meets the other condition.
            return log.count(kServing) >= starts && log.contains(kIndexed);
        },
        timeoutMs);
}

QString SharingProgram::LibraryFile() const {
    return Below(m_root, LibraryFilePath());
}

QString SharingProgram::Log() const {
    QStringList files;
    QDirIterator it(Below(m_root, GetLogPath()), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    // Each program names its files by its start time: name order is time order.
    files.sort();
    QString text;
    for (const QString& file : files) {
        text += QString::fromUtf8(ReadFile(file));
    }
    return text;
}

}  // namespace sxtest
