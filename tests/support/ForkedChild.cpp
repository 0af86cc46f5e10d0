// Forks, polls and reaps a test's child process; see the header.
#include "ForkedChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"

namespace sxtest {

CForkedChild::CForkedChild(const std::function<int()>& body) : m_pid(::fork()) {
    if (m_pid == 0) {
        ::_exit(body());
    }
}

CForkedChild::~CForkedChild() {
    if (m_pid > 0 && !m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool CForkedChild::HasEnded() {
    if (m_pid <= 0 || m_ended) {
        return m_pid > 0;
    }
    m_ended = ::waitpid(m_pid, &m_status, WNOHANG) == m_pid;
    return m_ended;
}

bool CForkedChild::WaitEnded(int timeoutMs) {
    return m_pid > 0 && WaitUntil([this] { return HasEnded(); }, timeoutMs);
}

int CForkedChild::ExitCode() const {
    return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

}  // namespace sxtest
