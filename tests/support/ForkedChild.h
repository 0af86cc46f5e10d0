// A forked child process of a test (e.g. one that drops to another user): the
// test waits for it with a bound and sees at once when it ended early. Whatever the
// test's outcome, the child is killed and reaped when this object goes.
#pragma once

#include <sys/types.h>

#include <functional>

namespace sxtest {

class CForkedChild {
public:
    // Forks; the child runs body (only async-signal-safe calls) and exits with
    // its result. Pid() is -1 when the fork failed.
    explicit CForkedChild(const std::function<int()>& body);
    ~CForkedChild();
    CForkedChild(const CForkedChild&) = delete;
    CForkedChild& operator=(const CForkedChild&) = delete;

    pid_t Pid() const { return m_pid; }

    // True once the child has ended (reaps it; ExitStatus() then holds its status).
    bool HasEnded();

    // Waits up to timeoutMs for the child to end; true when it did.
    bool WaitEnded(int timeoutMs = 30000);

    // The child's exit code once it ended normally, -1 otherwise.
    int ExitCode() const;

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

}  // namespace sxtest
