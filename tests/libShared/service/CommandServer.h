// A small command-socket server for tests: listens on a local socket file, records
// every request line it receives and replies as told, on a thread of its own (the
// client under test blocks the test's thread).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>
#include <thread>

class CommandServer {
public:
    enum class Reply {
        Answer,        // write the answer, then close
        CloseQuietly,  // close without a word
        Hold,          // keep the connection open and silent until the server ends
    };

    CommandServer(const QString& path, Reply reply, const QByteArray& answer = QByteArray());
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    bool IsListening() const { return m_listenFd >= 0; }
    // The request bytes of each connection so far, in order (empty for a
    // connection that sent nothing).
    QList<QByteArray> Requests() const;

private:
    void Serve();
    void Handle(int connection);
    bool WaitReadable(int fd) const;

    QString m_path;
    Reply m_reply;
    QByteArray m_answer;
    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
