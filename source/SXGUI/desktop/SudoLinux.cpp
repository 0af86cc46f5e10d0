// Administrator commands through sudo (see SudoLinux.h).
#include "desktop/SudoLinux.h"

#include <grp.h>
#include <unistd.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <vector>

#include "desktop/UtilGui.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"

namespace {

// Runs a single command and answers sudo's password prompts while the wait for it serves events.
// Exec starts the process and WaitForEnd spins a local event loop. From that loop onOutput
// collects text and looks for this object's prompt, and AnswerPrompt opens the dialog and writes
// the reply to the process. Cancel, too many prompts and the run timer all go through Stop, whose
// m_bStopped flag makes Exec fail. The flags and the prompt counter are not reset between runs.
constexpr char kPromptMarker[] = "sx.UserPasswd";
// Bounds two waits: for the process to start in Exec, and for it to end after the kill in the
// destructor.
constexpr int kStartWaitMs = 30000;
// The command's own run time; SX_SUDO_RUN_LIMIT_MS shortens it for tests.
constexpr int kDefaultRunLimitMs = 30000;

// A value that is not a number, zero or negative falls back to the default: "500" gives 500 ms,
// "0" and "abc" give 30000 ms.
int RunLimitMs() {
    bool ok = false;
    const int injected = qEnvironmentVariableIntValue("SX_SUDO_RUN_LIMIT_MS", &ok);
    return ok && injected > 0 ? injected : kDefaultRunLimitMs;
}

QString RandomWord() {
    return QString::number(QRandomGenerator::system()->generate64(), 16);
}

// Compares numeric ids, so a name the group database does not hold counts as not being a member.
bool HasGroup(const std::vector<gid_t>& groups, const char* name) {
    const group* entry = ::getgrnam(name);
    if (entry == nullptr) {
        return false;
    }
    for (const gid_t gid : groups) {
        if (gid == entry->gr_gid) {
            return true;
        }
    }
    return false;
}

void ShowNotAllowed() {
    QMessageBox box(QMessageBox::Critical, ListText(1012), ListText(1416), QMessageBox::Ok);
    box.exec();
}

}  // namespace

// The finished prompt looks like "sx.UserPasswd.1f3a9c:", with up to 16 hex digits in the middle.
CSudo::CSudo(QObject* parent)
    : QObject(parent),
      m_pProcess(new QProcess(this)),
      m_qstrPrompt(QString::fromLatin1(kPromptMarker) + QLatin1Char('.') + RandomWord() +
                   QLatin1Char(':')) {
    m_pProcess->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // sudo -S writes its prompt to standard error; merging the channels lets the one readAll in
    // onOutput see it together with the command's output.
    m_pProcess->setProcessChannelMode(QProcess::MergedChannels);
    m_runLimit.setSingleShot(true);
    connect(m_pProcess, &QProcess::stateChanged, this, &CSudo::onStateChanged);
    connect(m_pProcess, &QProcess::readyReadStandardOutput, this, &CSudo::onOutput);
    connect(m_pProcess, &QProcess::readyReadStandardError, this, &CSudo::onOutput);
    connect(&m_runLimit, &QTimer::timeout, this, [this] {
        WriteLog(LOG_ALL, __FILE_NAME__, __LINE__,
                 QStringLiteral("The command did not end in time; it is stopped."));
        Stop();
    });
}

// The slots are disconnected first, because the kill and the wait below still emit signals that
// would otherwise run handlers on an object being destroyed.
CSudo::~CSudo() {
    m_pProcess->disconnect(this);
    if (m_pProcess->state() != QProcess::NotRunning) {
        m_pProcess->kill();
        m_pProcess->waitForFinished(kStartWaitMs);
    }
}

bool CSudo::IsUserInSudoGroup() {
    const int count = ::getgroups(0, nullptr);
    // One element more than counted, so data() points at real storage even when the process has no
    // supplementary groups.
    std::vector<gid_t> groups(size_t(count > 0 ? count : 0) + 1);
    const int filled = ::getgroups(count > 0 ? count : 0, groups.data());
    groups.resize(size_t(filled > 0 ? filled : 0));
    // getgroups need not report the effective group, so it is added by hand; a duplicate does no
    // harm. If getgroups fails, this is the one group checked.
    groups.push_back(::getegid());
    return HasGroup(groups, "sudo") || HasGroup(groups, "wheel");
}

bool CSudo::Exec(const QStringList& cmdline) {
    if (cmdline.isEmpty()) {
        return false;
    }
    const bool root = ::getuid() == 0;
    if (!root && !IsUserInSudoGroup()) {
        ShowNotAllowed();
        return false;
    }
    WriteLog(LOG_STDOUT, __FILE_NAME__, __LINE__,
             QStringLiteral("cmd input: ") + cmdline.join(QLatin1Char(' ')));
    // Set before the start, because onOutput uses it to decide whether a prompt may be answered at
    // all.
    m_bThroughSudo = !root;
    if (m_bThroughSudo) {
        // -k with a command ignores cached credentials, -S reads the password from standard input,
        // and -p sets the prompt that onOutput searches for.
        m_pProcess->start(QStringLiteral("sudo"),
                          QStringList{QStringLiteral("-k"), QStringLiteral("-S"),
                                      QStringLiteral("-p"), m_qstrPrompt} +
                              cmdline);
    } else {
        m_pProcess->start(cmdline.first(), cmdline.mid(1));
    }
    if (!m_pProcess->waitForStarted(kStartWaitMs)) {
        return false;
    }
    // WaitForEnd has to come first, since the exit values are meaningful only after the end. The
    // exit status is tested before the code because a crashed process has no valid exit code.
    return WaitForEnd() && !m_bStopped && m_pProcess->exitStatus() == QProcess::NormalExit &&
           m_pProcess->exitCode() == 0;
}

// Serves events until the process has ended; false when it had to be stopped.
bool CSudo::WaitForEnd() {
    QEventLoop loop;
    m_pLoop = &loop;
    connect(m_pProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
            &QEventLoop::quit);
    m_runLimit.start(RunLimitMs());
    // A very short command may already have ended during waitForStarted. Its finished signal would
    // then not come again and the loop would never quit.
    if (m_pProcess->state() != QProcess::NotRunning) {
        loop.exec();
    }
    m_runLimit.stop();
    m_pLoop = nullptr;
    // Output that came with the end has not been handled yet.
    if (m_pProcess->bytesAvailable() > 0) {
        onOutput();
    }
    return !m_bStopped;
}

// Only marks and kills; the loop in WaitForEnd is left when the process reports finished. The flag
// goes first so that output arriving later is logged but no longer answered.
void CSudo::Stop() {
    m_bStopped = true;
    m_pProcess->kill();
}

void CSudo::onStateChanged(QProcess::ProcessState state) {
    if (state == QProcess::NotRunning) {
        WriteLog(LOG_ALL, __FILE_NAME__, __LINE__, QStringLiteral("Command sudo stopped."));
    }
}

void CSudo::onOutput() {
    QByteArray bytes = m_pProcess->readAll();
    // Whatever follows the first null byte of this read is dropped, both from the log and from the
    // prompt search.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    const QString text = QString::fromUtf8(bytes).simplified();
    if (!text.isEmpty()) {
        WriteLog(LOG_STDOUT, __FILE_NAME__, __LINE__, text);
    }
    if (!m_bThroughSudo || m_bCommandSpoke || m_bStopped) {
        return;
    }
    const QByteArray prompt = m_qstrPrompt.toUtf8();
    m_pending += bytes;
    if (m_pending.contains(prompt)) {
        // Emptied before the dialog opens: its nested event loop can enter onOutput again, and the
        // same prompt must not be found twice.
        m_pending.clear();
        AnswerPrompt();
    } else if (m_nTryCount == 0 && !text.isEmpty()) {
        // sudo asks no password here: this is the command's own output.
        m_bCommandSpoke = true;
        m_pending.clear();
    } else {
        // Only a prompt split across reads is looked for again.
        m_pending = m_pending.right(prompt.size());
    }
}

// The counter rises before the dialog, so the first one shows 1/5. Prompts one to five see 0 to 4
// and are asked; the sixth sees 5 and stops the command.
void CSudo::AnswerPrompt() {
    const int seen = m_nTryCount++;
    if (seen >= m_nMaxTryCount) {
        Stop();
        return;
    }
    // The dialog's time is the user's, not the command's.
    const int left = m_runLimit.remainingTime();
    m_runLimit.stop();
    QString password;
    const bool given = getSudoPasswd(password);
    if (!given) {
        Stop();
        return;
    }
    providePassword(password);
    password.fill(QLatin1Char(' '));
    // Resumes with what was left: a prompt 200 ms into a 30000 ms limit leaves 29800 ms for the
    // rest. A timer with nothing left, or not running, starts with the full limit.
    m_runLimit.start(left > 0 ? left : RunLimitMs());
}

bool CSudo::getSudoPasswd(QString& qstrPasswd) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("SudoPasswordDialog"));
    dialog.setWindowTitle(ListText(1415));
    dialog.setWindowIcon(QIcon::fromTheme(QStringLiteral("security-high")));
    dialog.resize(480, 130);
    auto* label = new QLabel(
        QStringLiteral("%1(%2/%3)").arg(ListText(1416)).arg(m_nTryCount).arg(m_nMaxTryCount),
        &dialog);
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(ListText(1417));
    QWidget* field = UtilGui::CreatePasswordEdit(edit, &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) {
        qstrPasswd = edit->text();
    }
    edit->clear();
    // An empty password counts as a refusal, so AnswerPrompt stops the command instead of spending
    // a try on it.
    return accepted && !qstrPasswd.isEmpty();
}

void CSudo::providePassword(QString password) {
    QByteArray bytes = password.toUtf8() + '\n';
    m_pProcess->write(bytes);
    bytes.fill('\0');
}
