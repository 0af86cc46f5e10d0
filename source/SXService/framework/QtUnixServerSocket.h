// A listening local (AF_UNIX) stream socket served through QTcpServer, so accepted
// connections are plain QTcpSockets. The socket file is owner-only. A file already
// at the path is replaced only when nothing accepts connections on it: a live
// server keeps its name, and this socket then listens on nothing. Main thread.
#pragma once

#include <QString>
#include <QTcpServer>

class QtUnixServerSocket : public QTcpServer {
public:
    explicit QtUnixServerSocket(QObject* parent = nullptr);
    ~QtUnixServerSocket() override;

    // Listens at path; on any failure nothing listens (one log line says why).
    void setPath(const QString& path);
    // Stops listening and removes the socket file this object made.
    void close();
    // The file this object listens on; empty when it listens on nothing.
    QString path() const;

private:
    // The file this object listens on; empty when it listens on nothing.
    QString m_path;
};
