// CPU time (user + system) of every process this program starts and of every
// process they start in turn, each counted exactly once, from the kernel's
// resource accounting:
// - A process's times go to its parent's children's account
//   (getrusage(RUSAGE_CHILDREN)) when the parent waits for it, together with what
//   its own waited-for children had gathered. So a tree whose every process is
//   waited for by its parent adds up, once, in this program's account.
// - A process whose parent ends before it is reparented to this program, which
//   makes itself a child subreaper (PR_SET_CHILD_SUBREAPER) at Start; Finish waits
//   for those orphans, so their times come in once too, and for no other process.
// The figure is the growth of this program's children's account from Start to
// Finish: start no process between them that is not to be counted, and call
// Finish only after this program has waited for its own children (QProcess does
// so when it sees them end), since Finish waits for any child.
// Processes still running at Finish's bound are not counted (Finish says so).
// Main thread.
#pragma once

class CProcessTreeCpu {
public:
    // Makes this process a subreaper and notes its children's account.
    void Start();
    // Waits, at most waitMs, for every child left (orphans of the tree) and
    // takes the figure; false when a child was still running at the bound.
    bool Finish(int waitMs);
    // User + system seconds of the tree, from Finish.
    double Seconds() const { return m_seconds; }

private:
    double m_startSeconds = 0;
    double m_seconds = 0;
};
