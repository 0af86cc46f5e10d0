// The switch of the remote-search server: it runs only while a local library is
// shared with a folder; a start that failed (the port in use) is reported and
// tried again at the next update.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "grpc/ShareServer.h"

namespace {

LibraryInfo Library(bool remote, bool share, const QStringList& folders) {
    LibraryInfo info;
    info.id = 1;
    info.remote = remote;
    info.share = share;
    info.folders = folders;
    return info;
}

TEST(ShareServerTest, RunsOnlyWhileALocalLibraryIsSharedWithAFolder) {
    const struct {
        const char* name;
        QList<LibraryInfo> libraries;
        bool shared;
    } cases[] = {
        {"none", {}, false},
        {"remote and folderless", {Library(true, true, {}), Library(false, true, {})}, false},
        {"not shared", {Library(false, false, {"/a"})}, false},
        {"shared with a folder", {Library(true, true, {}), Library(false, true, {"/a"})}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CShareServer::AnyShared(c.libraries), c.shared) << c.name;
    }
}

TEST(ShareServerTest, APortInUseIsReportedAndTriedAgain) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    qputenv("SX_REMOTE_SEARCH_PORT", QByteArray::number(squatter.serverPort()));
    CShareServer server(nullptr);
    const QList<LibraryInfo> shared{Library(false, true, {"/a"})};
    EXPECT_EQ(server.Update(shared), CShareServer::StartFailed);
    squatter.close();
    EXPECT_EQ(server.Update(shared), CShareServer::Running);
    EXPECT_EQ(server.Update(shared), CShareServer::Running);
    EXPECT_EQ(server.Update({}), CShareServer::NotShared);
    qunsetenv("SX_REMOTE_SEARCH_PORT");
}

}  // namespace
