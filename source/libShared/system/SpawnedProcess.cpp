// A child program started with posix_spawn (see SpawnedProcess.h). glibc's
// posix_spawn runs the child on this process's memory until it has called exec
// (clone with CLONE_VM and CLONE_VFORK), and reports a failed exec as its result.
#include "system/SpawnedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// How long a killed child is waited for before a thread of its own reaps it.
constexpr int kKillReapWaitMs = 5000;
// Without a process descriptor (an older kernel) the child is looked at this often.
constexpr qint64 kPollIntervalMs = 2;

int SetUpFileActions(posix_spawn_file_actions_t* actions, const QByteArray& folder) {
    int error = 0;
    for (int fd = 0; fd <= 2 && error == 0; ++fd) {
        const int mode = fd == 0 ? O_RDONLY : O_WRONLY;
        error = ::posix_spawn_file_actions_addopen(actions, fd, "/dev/null", mode, 0);
    }
    if (error == 0 && !folder.isEmpty()) {
        error = ::posix_spawn_file_actions_addchdir_np(actions, folder.constData());
    }
    // Every other descriptor goes, close-on-exec or not.
    return error == 0 ? ::posix_spawn_file_actions_addclosefrom_np(actions, 3) : error;
}

// An empty mask and default dispositions: the child must not inherit an ignored
// SIGPIPE or a signal this process blocks for a thread of its own.
int SetUpAttributes(posix_spawnattr_t* attributes) {
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    int error = ::posix_spawnattr_setsigmask(attributes, &none);
    if (error == 0) {
        error = ::posix_spawnattr_setsigdefault(attributes, &all);
    }
    return error == 0 ? ::posix_spawnattr_setflags(
                            attributes, short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
                      : error;
}

int Spawn(pid_t* pid, const QByteArray& program, const std::vector<char*>& argv,
          const QByteArray& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    int error = SetUpFileActions(&actions, folder);
    if (error == 0) {
        error = SetUpAttributes(&attributes);
    }
    if (error == 0) {
        error =
            ::posix_spawnp(pid, program.constData(), &actions, &attributes, argv.data(), environ);
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

qint64 Microseconds(const timeval& time) {
    return qint64(time.tv_sec) * 1000000 + time.tv_usec;
}

}  // namespace

CSpawnedProcess::~CSpawnedProcess() {
    Kill();
}

bool CSpawnedProcess::Start(const QString& program, const QStringList& arguments,
                            const QString& workingFolder) {
    if (m_pid > 0 || program.isEmpty()) {
        m_startError = m_pid > 0 ? EBUSY : ENOENT;
        return false;
    }
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    m_startError = Spawn(&pid, words.front(), argv, QFile::encodeName(workingFolder));
    if (m_startError != 0) {
        return false;
    }
    m_pid = pid;
    // Through syscall: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
    m_pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

bool CSpawnedProcess::WaitForFinished(int timeoutMs) {
    if (m_pid <= 0) {
        return false;
    }
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    while (!Reap()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) {
            return false;
        }
        // The process descriptor becomes readable when the child ends.
        pollfd entry{m_pidFd, POLLIN, 0};
        const bool byDescriptor = m_pidFd >= 0;
        ::poll(&entry, byDescriptor ? 1 : 0,
               int(byDescriptor ? remaining : qMin(remaining, kPollIntervalMs)));
    }
    return true;
}

void CSpawnedProcess::Kill() {
    if (m_pid <= 0 || Reap()) {
        return;
    }
    // Not reaped yet, so the PID still names this child.
    ::kill(m_pid, SIGKILL);
    if (WaitForFinished(kKillReapWaitMs)) {
        return;
    }
    const pid_t pid = m_pid;
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    m_ended = true;
    m_signal = SIGKILL;
    CloseDescriptor();
}

bool CSpawnedProcess::Reap() {
    if (m_ended) {
        return true;
    }
    int status = 0;
    rusage usage{};
    const pid_t reaped = ::wait4(m_pid, &status, WNOHANG, &usage);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) {
        return false;
    }
    // ECHILD: the child was reaped elsewhere (SIGCHLD ignored); it has ended all the same.
    m_ended = true;
    if (reaped == m_pid) {
        m_cpuMicroseconds = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
    }
    if (reaped == m_pid && WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (reaped == m_pid && WIFSIGNALED(status)) {
        m_signal = WTERMSIG(status);
    }
    CloseDescriptor();
    return true;
}

void CSpawnedProcess::CloseDescriptor() {
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
}
