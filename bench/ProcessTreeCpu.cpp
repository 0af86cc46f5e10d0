// CPU time of a tree of processes (see ProcessTreeCpu.h).
#include "ProcessTreeCpu.h"

#include <errno.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {

// How often Finish looks for ended orphans.
constexpr int kReapPollMs = 10;

// The kernel's account is cumulative since this program began, so one reading means nothing alone;
// Start and Finish subtract two. 2 s and 500000 us give 2.5.
double ChildrenSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits for every ended child; true once none is left.
bool ReapEnded() {
    for (;;) {
        // WNOHANG keeps this from blocking: 0 means children remain but none has ended, which
        // returns false; -1 with ECHILD means no child is left.
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid > 0) {
            continue;
        }
        return pid < 0 && errno == ECHILD;
    }
}

}  // namespace

void CProcessTreeCpu::Start() {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("serlix-bench: PR_SET_CHILD_SUBREAPER (orphans' CPU time is lost)");
    }
    m_startSeconds = ChildrenSeconds();
}

bool CProcessTreeCpu::Finish(int waitMs) {
    QElapsedTimer clock;
    clock.start();
    // Reaping once before the loop collects ended children even when waitMs is 0, and skips the
    // sleep when none is left.
    bool allEnded = ReapEnded();
    while (!allEnded && clock.elapsed() < waitMs) {
        QThread::msleep(kReapPollMs);
        allEnded = ReapEnded();
    }
    if (!allEnded) {
        std::fprintf(stderr,
                     "serlix-bench: a started process still runs; its CPU time is not "
                     "counted\n");
    }
    // Read after the reaping, because a child's time enters the account only once it has been
    // waited for.
    m_seconds = ChildrenSeconds() - m_startSeconds;
    return allEnded;
}
