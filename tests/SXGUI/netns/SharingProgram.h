// The sharing machine: the real search program, offscreen, run in network
// namespace A with the data root of the test's outer process (whose library file
// and index rules that process wrote), a service name of its own and quick seams;
// it starts the real index service itself. Readiness is read from the data root's
// log: the remote-search server's start line and the service's end of indexing.
// Test thread only.
#pragma once

#include <QProcess>
#include <QString>
#include <memory>

namespace sxtest {

class SharingProgram {
public:
    // namespaceName: where it runs; root: the outer test's root (its XDG folders).
    SharingProgram(const QString& namespaceName, const QString& root);
    ~SharingProgram();

    // False when the program did not start.
    bool Start();
    // Ends the search program (the index service runs on with its index).
    void Stop();
    // Waits until the log holds the server's start line `starts` times, and the
    // index service has done its first indexing.
    bool WaitServing(int starts, int timeoutMs);
    QString LibraryFile() const;
    // The log so far, for failure messages.
    QString Log() const;

private:
    QString m_namespace;
    QString m_root;
    std::unique_ptr<QProcess> m_gui;
};

}  // namespace sxtest
