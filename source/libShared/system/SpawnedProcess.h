// One child program started with posix_spawn, which does not copy this process's
// address space: a fork of a large, multithreaded process copies its page tables and
// leaves every thread taking copy-on-write faults afterwards, once per child.
// The child gets the arguments as given, this process's environment, the given
// working folder (this process's when empty), standard input, output and error on
// /dev/null, default signal dispositions, an empty signal mask and no other open
// descriptor: every descriptor from 3 up is closed in it, so it never holds a
// listening socket, a lock or a segment of ours (a segment goes by name).
// The object owns the child: whatever path it takes, the child is killed when still
// running and reaped; one that does not end in time after SIGKILL is reaped by a
// thread of its own, so no child is left a zombie. Every wait has a bound.
// One thread uses an object; others may end the child by its PID meanwhile.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

class CSpawnedProcess {
public:
    CSpawnedProcess() = default;
    ~CSpawnedProcess();
    CSpawnedProcess(const CSpawnedProcess&) = delete;
    CSpawnedProcess& operator=(const CSpawnedProcess&) = delete;

    // Starts program (searched in PATH when it has no "/"); true once it runs the
    // program. False when it could not be started (StartError() says why).
    bool Start(const QString& program, const QStringList& arguments,
               const QString& workingFolder = QString());

    // Waits up to timeoutMs for the child to end; true when it has ended.
    bool WaitForFinished(int timeoutMs);

    // SIGKILL to a child still running, then reaps it.
    void Kill();

    // The child's PID once started, else 0.
    qint64 ProcessId() const { return m_pid; }
    bool HasEnded() const { return m_ended; }
    // A child ended by a signal (a crash, or a kill) rather than by exiting.
    bool Crashed() const { return m_ended && m_signal != 0; }
    int ExitCode() const { return m_exitCode; }
    int Signal() const { return m_signal; }
    // The errno of a failed start (ENOENT for a missing program), else 0.
    int StartError() const { return m_startError; }
    // User plus system CPU time of the ended child in microseconds, as the kernel
    // reported it when this object reaped it; 0 before that (and for a child reaped
    // elsewhere).
    qint64 CpuMicroseconds() const { return m_cpuMicroseconds; }

private:
    // Reaps the child without waiting; true once it has ended.
    bool Reap();
    void CloseDescriptor();

    pid_t m_pid = 0;
    int m_pidFd = -1;
    bool m_ended = false;
    int m_exitCode = -1;
    int m_signal = 0;
    int m_startError = 0;
    qint64 m_cpuMicroseconds = 0;
};
