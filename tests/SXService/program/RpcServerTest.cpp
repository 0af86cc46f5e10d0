// Serving "SXRpcServer.Indexer" in this process: the socket is user-only, a live
// server keeps its socket, a stale socket file is replaced, a file that is no
// socket is left alone, and closing removes the socket file.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstring>

#include "LocalPeer.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "host/RpcServer.h"

namespace {

// A socket file whose server has gone: bound, then closed without unlinking.
bool MakeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

TEST(RpcServerTest, ServesUserOnlyAndRemovesItsSocketWhenClosed) {
    CRpcServer server;
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(server.IsServing());
    EXPECT_EQ(QFileInfo(IndexerSocketPath()).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                    QFile::WriteUser | QFile::ExeUser),
              QFile::Permissions());
    EXPECT_TRUE(IsLocalServerAlive(IndexerSocketPath()));
    server.Close();
    EXPECT_FALSE(server.IsServing());
    EXPECT_FALSE(QFileInfo::exists(IndexerSocketPath()));
}

TEST(RpcServerTest, ReplacesAStaleSocketFile) {
    ASSERT_TRUE(MakeStaleSocket(IndexerSocketPath()));
    CRpcServer server;
    EXPECT_TRUE(server.Start());
    EXPECT_TRUE(IsLocalServerAlive(IndexerSocketPath()));
}

TEST(RpcServerTest, LeavesALiveServersSocketAlone) {
    QLocalServer other;
    ASSERT_TRUE(other.listen(IndexerSocketPath()));
    CRpcServer server;
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.IsServing());
    QLocalSocket client;
    client.connectToServer(IndexerSocketPath());
    EXPECT_TRUE(client.waitForConnected(2000));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return other.hasPendingConnections(); }));
}

TEST(RpcServerTest, LeavesAFileThatIsNoSocketAlone) {
    ASSERT_TRUE(sxtest::WriteFile(IndexerSocketPath(), "kept"));
    CRpcServer server;
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(sxtest::ReadFile(IndexerSocketPath()), QByteArray("kept"));
}
