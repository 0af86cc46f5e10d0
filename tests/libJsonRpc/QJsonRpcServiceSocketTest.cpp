// A socket that serves services itself: requests and notifications that come in on
// it reach its own services, and their answers go back on the same stream.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "DemoService.h"
#include "LocalSocketPair.h"
#include "QJsonRpcServiceSocket.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

TEST(QJsonRpcServiceSocketTest, ServesItsServicesOverTheStream) {
    CLocalSocketPair pair;
    ASSERT_TRUE(pair.open("serving"));
    QJsonRpcServiceSocket serving(pair.server());
    auto* service = new sxtest::CDemoService(&serving);
    ASSERT_TRUE(serving.addService(service));
    QJsonRpcSocket client(pair.client());

    const QJsonRpcMessage sum = client.invokeRemoteMethodBlocking("demo.service.add", 5000, 2, 3);
    EXPECT_EQ(sum.type(), QJsonRpcMessage::Response);
    EXPECT_EQ(sum.result(), QJsonValue(5));

    const QJsonRpcMessage missing = client.invokeRemoteMethodBlocking("nobody.add", 5000, 2, 3);
    EXPECT_EQ(missing.errorCode(), QJsonRpc::MethodNotFound);
    EXPECT_EQ(missing.errorMessage(), "service 'nobody' not found");

    client.notify(QJsonRpcMessage::createNotification("demo.service.ping"));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return service->pings == 1; }));
    EXPECT_TRUE(serving.isFinish());
}

}  // namespace
