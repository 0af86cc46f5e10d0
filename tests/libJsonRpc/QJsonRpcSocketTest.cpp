// JSON-RPC sockets over a real local socket pair: calls answered, failed and timed
// out; notifications; frames split, back to back, behind garbage, malformed, no
// object or too large; re-entrance of a blocking call; a socket without a device.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

#include "JsonStreamSplitter.h"
#include "LocalSocketPair.h"
#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

using sxtest::WaitUntil;

// Runs the socket under test on the accepting end of a local connection while the test plays the
// other end in the same thread. Bytes sent with WriteRaw or by the peer come in when the event
// loop runs, which WaitUntil and the blocking calls see to, and the messages made of them land in
// m_received. Answers written by the socket are read raw with ReadUntil, or taken by the peer once
// StartAnsweringPeer was called. A test uses one of the two, since both read from the same client
// socket.
QByteArray Compact(const QJsonRpcMessage& message) {
    return QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact);
}

// The endpoint under test on the accepting side; the test writes raw bytes on the
// other side, or lets a JSON-RPC peer there answer requests.
class QJsonRpcSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // connected pair.
        ASSERT_TRUE(m_pair.open("rpc"));
        m_socket = std::make_unique<QJsonRpcSocket>(m_pair.server());
        // Qt calls slots in the order they were connected, so a message is recorded here before a
        // handler added by a test sees it.
        QObject::connect(m_socket.get(), &QJsonRpcAbstractSocket::messageReceived,
                         [this](const QJsonRpcMessage& message) { m_received.append(message); });
    }

    // A JSON-RPC peer on the raw side: a request "t.echo" is answered with its
    // params, "t.fail" with an error, anything else not at all.
    void StartAnsweringPeer() {
        // From here on the peer consumes what arrives at the client end, so ReadUntil on that end
        // would find nothing dependable.
        m_peer = std::make_unique<QJsonRpcSocket>(m_pair.client());
        QObject::connect(m_peer.get(), &QJsonRpcAbstractSocket::messageReceived,
                         [this](const QJsonRpcMessage& message) {
                             m_peerReceived.append(message);
                             if (message.type() != QJsonRpcMessage::Request) {
                                 return;
                             }
                             if (message.method() == "t.echo") {
                                 // The peer sends its answers with notify, which writes a message
                                 // of any kind and waits for nothing.
                                 m_peer->notify(message.createResponse(message.params()));
                             } else if (message.method() == "t.fail") {
                                 m_peer->notify(message.createErrorResponse(
                                     QJsonRpc::InvalidParams, "invalid parameters", QJsonValue()));
                             }
                         });
    }

    void WriteRaw(const QByteArray& bytes) {
        m_pair.client()->write(bytes);
        // Hands the bytes to the system at once where it can, without waiting for the event loop
        // to run.
        m_pair.client()->flush();
    }

    // Declared ahead of the sockets and so destroyed after them: they hold plain pointers to the
    // two devices, which must outlive them.
    CLocalSocketPair m_pair;
    std::unique_ptr<QJsonRpcSocket> m_socket;
    std::unique_ptr<QJsonRpcSocket> m_peer;
    QList<QJsonRpcMessage> m_received;
    QList<QJsonRpcMessage> m_peerReceived;
};

TEST_F(QJsonRpcSocketTest, BlockingCallsGetTheAnswerTheyWaitFor) {
    StartAnsweringPeer();
    const QJsonRpcMessage echo = QJsonRpcMessage::createRequest("t.echo", QJsonArray{1, "a"});
    // The peer lives in this same thread, so the call has to keep events running while it waits;
    // otherwise the peer could never read the request and answer it.
    const QJsonRpcMessage answer = m_socket->sendMessageBlocking(echo, 5000);
    EXPECT_EQ(answer.type(), QJsonRpcMessage::Response);
    EXPECT_EQ(answer.id(), echo.id());
    EXPECT_EQ(answer.result(), QJsonValue(QJsonArray{1, "a"}));

    const QJsonRpcMessage error = m_socket->invokeRemoteMethodBlocking("t.fail", 5000, 1);
    EXPECT_EQ(error.type(), QJsonRpcMessage::Error);
    EXPECT_EQ(error.errorCode(), QJsonRpc::InvalidParams);
    EXPECT_EQ(error.errorMessage(), "invalid parameters");
    // The peer passed a null value as data, which is written as null and must come back as null,
    // not as undefined.
    EXPECT_TRUE(error.errorData().isNull());
}

TEST_F(QJsonRpcSocketTest, AsynchronousRepliesFinishWithTheirOwnAnswer) {
    StartAnsweringPeer();
    // The caller owns the replies that are returned, hence the smart pointers.
    std::unique_ptr<QJsonRpcServiceReply> first(m_socket->invokeRemoteMethod("t.echo", "one"));
    std::unique_ptr<QJsonRpcServiceReply> second(m_socket->invokeRemoteMethod("t.fail"));
    ASSERT_TRUE(first && second);
    int finished = 0;
    // Connecting after the calls were sent is early enough: the peer can answer only once
    // WaitUntil lets events run.
    QObject::connect(first.get(), &QJsonRpcServiceReply::finished, [&finished] { ++finished; });
    QObject::connect(second.get(), &QJsonRpcServiceReply::finished, [&finished] { ++finished; });
    ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
    // The single argument "one" was wrapped into an array on sending, so the echo returns the
    // array.
    EXPECT_EQ(first->response().result(), QJsonValue(QJsonArray{"one"}));
    EXPECT_EQ(first->response().id(), first->request().id());
    EXPECT_EQ(second->response().type(), QJsonRpcMessage::Error);
    EXPECT_EQ(second->response().id(), second->request().id());
}

TEST_F(QJsonRpcSocketTest, NotificationsArriveAndAreNotAnswered) {
    StartAnsweringPeer();
    m_socket->notify(QJsonRpcMessage::createNotification("t.echo", QJsonArray{7}));
    m_socket->notify(
        QJsonRpcMessage::createRequest("t.echo", 8));  // a request behind it is answered
    // The request serves as a marker. Frames are handled in order, so once its answer is here the
    // peer has also dealt with the notification sent ahead of it.
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    ASSERT_EQ(m_peerReceived.size(), 2);
    EXPECT_EQ(m_peerReceived[0].type(), QJsonRpcMessage::Notification);
    EXPECT_EQ(m_peerReceived[0].params(), QJsonValue(QJsonArray{7}));
    EXPECT_EQ(m_received[0].type(), QJsonRpcMessage::Response);
}

TEST_F(QJsonRpcSocketTest, InvalidArgumentsAreSkippedWhereverTheyStand) {
    // The invalid QVariant stands between two valid arguments and must vanish without leaving a
    // null: the params become [1,"c"]. With no arguments at all the member is left out.
    const std::unique_ptr<QJsonRpcServiceReply> withArgs(
        m_socket->invokeRemoteMethod("t.m", 1, QVariant(), "c"));
    const std::unique_ptr<QJsonRpcServiceReply> without(m_socket->invokeRemoteMethod("t.none"));
    const QByteArray sent = sxtest::ReadUntil(m_pair.client(), "t.none");
    // Compact documents that follow each other touch as "}{", and adding 1 puts the split behind
    // the brace. For {"a":1}{"b":2} the index is 6 and the split 7, the length of the first
    // document.
    const int split = sent.indexOf("}{") + 1;
    const QJsonObject first = QJsonDocument::fromJson(sent.left(split)).object();
    const QJsonObject second = QJsonDocument::fromJson(sent.mid(split)).object();
    EXPECT_EQ(first.value("params"), QJsonValue(QJsonArray{1, "c"}));
    EXPECT_FALSE(second.contains("params"));
    // The two calls draw from the process-wide counter with no other request between them, so
    // their ids are neighbours whatever the count was before.
    EXPECT_EQ(second.value("id").toInt(), first.value("id").toInt() + 1);
}

TEST_F(QJsonRpcSocketTest, BackToBackFramesAreHandledInOrder) {
    std::unique_ptr<QJsonRpcServiceReply> a(
        m_socket->sendMessage(QJsonRpcMessage::createRequest("t.a")));
    std::unique_ptr<QJsonRpcServiceReply> b(
        m_socket->sendMessage(QJsonRpcMessage::createRequest("t.b")));
    // The answers come in the reverse order of the requests, with a notification between them, so
    // each reply can get the right one only by its id.
    WriteRaw(Compact(b->request().createResponse("B")) +
             Compact(QJsonRpcMessage::createNotification("t.n")) +
             Compact(a->request().createResponse("A")));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 3; }));
    EXPECT_EQ(m_received[0].result(), QJsonValue("B"));
    EXPECT_EQ(m_received[1].method(), "t.n");
    EXPECT_EQ(m_received[2].result(), QJsonValue("A"));
    EXPECT_EQ(a->response().result(), QJsonValue("A"));
    EXPECT_EQ(b->response().result(), QJsonValue("B"));
}

// Each write ends one answer and starts the next, so the arrival of one shows that
// the half of the next was read and did not finish its request early.
TEST_F(QJsonRpcSocketTest, SplitFrameIsHandledWhenItsLastByteArrives) {
    std::vector<std::unique_ptr<QJsonRpcServiceReply>> replies;
    QByteArray stream;
    QList<int> cuts;
    for (int i = 0; i < 3; ++i) {
        replies.emplace_back(m_socket->sendMessage(QJsonRpcMessage::createRequest("t.a")));
        // The text in the result holds braces and a quote, so the end of the frame cannot be found
        // by counting braces without regard to strings and escapes.
        const QByteArray answer =
            Compact(replies.back()->request().createResponse(QJsonObject{{"text", "} \" {"}}));
        // Marks the middle of each answer as seen from the start of the stream. If an answer were
        // 60 bytes long, the cuts would be 30, 90, 150 and, added after the loop, 180.
        cuts.append(stream.size() + answer.size() / 2);
        stream += answer;
    }
    cuts.append(stream.size());
    int from = 0;
    for (int piece = 0; piece < 3; ++piece) {
        // With those numbers the pieces are 0 to 90, 90 to 150 and 150 to 180: the first has one
        // whole answer and half of the next, the last just the remaining half.
        const int to = cuts[piece + 1];
        WriteRaw(stream.mid(from, to - from));
        from = to;
        if (piece < 2) {
            ASSERT_TRUE(WaitUntil([&] { return replies[piece]->response().isValid(); })) << piece;
            // Half of this answer has been sent by now, so its reply must still be empty.
            EXPECT_FALSE(replies[piece + 1]->response().isValid()) << piece;
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return replies[2]->response().isValid(); }));
    for (const auto& reply : replies) {
        EXPECT_EQ(reply->response().result(), QJsonValue(QJsonObject{{"text", "} \" {"}}));
    }
}

TEST_F(QJsonRpcSocketTest, GarbageBeforeAFrameIsAnsweredAndTheFrameHandled) {
    WriteRaw("\r\nGET / HTTP/1.0 \x01\x02" + Compact(QJsonRpcMessage::createNotification("t.n")));
    // A count of 1 means the notification alone was announced: garbage is answered on the stream
    // but does not appear as a message.
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0].method(), "t.n");
    const QJsonRpcMessage error =
        QJsonRpcMessage::fromJson(sxtest::ReadUntil(m_pair.client(), "}"));
    EXPECT_EQ(error.errorCode(), QJsonRpc::ParseError);
    EXPECT_TRUE(error.toObject().value("id").isNull());
}

TEST_F(QJsonRpcSocketTest, MalformedDocumentIsAnsweredAndTheStreamGoesOn) {
    // The braces balance although a value is missing, so it is clear where the document ends and
    // the next one starts.
    WriteRaw(R"({"jsonrpc":"2.0","method":,"id":5})" +
             Compact(QJsonRpcMessage::createNotification("t.after")));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0].method(), "t.after");
    const QByteArray answer = sxtest::ReadUntil(m_pair.client(), "-32700");
    const QJsonRpcMessage error = QJsonRpcMessage::fromJson(answer);
    // An error with a null id is still read as an error; its kind does not depend on a usable id.
    EXPECT_EQ(error.type(), QJsonRpcMessage::Error);
    EXPECT_EQ(error.errorCode(), QJsonRpc::ParseError);
    EXPECT_EQ(error.errorMessage(), "parse error");
    EXPECT_TRUE(error.toObject().value("id").isNull());
}

// Refused before Qt's parser (which leaks on it) and answered as a parse error.
TEST_F(QJsonRpcSocketTest, DocumentWithARepeatedKeyIsAnsweredAsAParseError) {
    // Apart from "params" standing there twice, once as an array and once as an object, this is a
    // well-formed notification, so the repeated key is the sole reason to refuse it.
    WriteRaw(R"({"jsonrpc":"2.0","method":"t.dup","params":[[1]],"params":{"a":1}})" +
             Compact(QJsonRpcMessage::createNotification("t.after")));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0].method(), "t.after");
    const QByteArray answer = sxtest::ReadUntil(m_pair.client(), "-32700");
    const QJsonRpcMessage error = QJsonRpcMessage::fromJson(answer);
    EXPECT_EQ(error.errorCode(), QJsonRpc::ParseError);
    EXPECT_TRUE(error.toObject().value("id").isNull());
}

// Only an object is a message. Any other JSON value, batches included (not
// supported), is an invalid request; bytes that are no JSON a parse error. Either
// answer has a null id, as no id could be read, and the stream goes on.
TEST_F(QJsonRpcSocketTest, FramesThatAreNoObjectAreAnsweredWithANullId) {
    struct Case {
        QByteArray frame;
        int code;
    };
    // The split is between valid JSON of the wrong type and text that is no JSON. The batch
    // contains a proper request that must not be carried out, "nul" is a literal cut short, "1 2"
    // is answered as one bad frame, and "}" closes something that was never opened.
    const Case kCases[] = {
        {"[]", QJsonRpc::InvalidRequest},
        {R"([{"jsonrpc":"2.0","method":"t.in.batch","id":1}])", QJsonRpc::InvalidRequest},
        {"[1,2]", QJsonRpc::InvalidRequest},
        {"42", QJsonRpc::InvalidRequest},  // a bare value has no closer: answered at once
        {"-1.5e3", QJsonRpc::InvalidRequest},
        {R"("a string with { and [")", QJsonRpc::InvalidRequest},
        {"null", QJsonRpc::InvalidRequest},
        {"true", QJsonRpc::InvalidRequest},
        {"false", QJsonRpc::InvalidRequest},
        {"nul", QJsonRpc::ParseError},
        {"1 2", QJsonRpc::ParseError},
        {"}", QJsonRpc::ParseError},
    };
    for (const auto& c : kCases) {
        WriteRaw(c.frame);
        // QJsonObject keeps its keys sorted, so "jsonrpc" comes last in the answer and this needle
        // matches only at its end. That also leaves nothing of it behind for the next case.
        const QByteArray answer = sxtest::ReadUntil(m_pair.client(), R"("2.0"})");
        const QJsonObject object = QJsonDocument::fromJson(answer).object();
        EXPECT_EQ(object.value("error").toObject().value("code").toInt(), c.code)
            << c.frame.constData();
        EXPECT_TRUE(object.contains("id") && object.value("id").isNull()) << c.frame.constData();
        EXPECT_FALSE(object.value("error").toObject().value("message").toString().isEmpty());
    }
    EXPECT_TRUE(m_received.isEmpty());  // none of them was taken as a message
    // The number is ended by the brace that follows it. It is refused like the bare values above,
    // and the object behind it is still handled.
    WriteRaw("7" + Compact(QJsonRpcMessage::createNotification("t.after")));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0].method(), "t.after");
}

TEST_F(QJsonRpcSocketTest, OversizedFrameClosesTheConnection) {
    QByteArray endless = R"({"jsonrpc":"2.0","method":"t.big","params":[")";
    // The filling alone has the length of the limit and comes on top of the opening text, so the
    // frame is too long while its string is still open.
    endless.append(QByteArray(CJsonStreamSplitter::kMaxFrameBytes, 'x'));
    WriteRaw(endless);
    // The wait is longer than elsewhere because the whole frame has to pass through the local
    // socket first.
    ASSERT_TRUE(WaitUntil([&] { return !m_socket->isValid(); }, 30000));
    EXPECT_TRUE(m_received.isEmpty());
}

TEST_F(QJsonRpcSocketTest, BlockingCallTimesOutAgainstASilentPeer) {
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("t.silent");
    QElapsedTimer clock;
    clock.start();
    // No peer was started, so nothing reads the request. The lower bound below shows that the full
    // 100 ms were waited, the upper one that the given timeout was used and not the default of
    // 30000.
    const QJsonRpcMessage answer = m_socket->sendMessageBlocking(request, 100);
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_LT(clock.elapsed(), 5000);
    // The socket makes this error itself and gives it the id of the request, so a caller can treat
    // it like an error that came from the other side.
    EXPECT_EQ(answer.type(), QJsonRpcMessage::Error);
    EXPECT_EQ(answer.errorCode(), QJsonRpc::TimeoutError);
    EXPECT_EQ(answer.errorMessage(), "request timed out");
    EXPECT_TRUE(answer.errorData().isNull());
    EXPECT_EQ(answer.id(), request.id());
    // An answer that comes too late is announced and otherwise dropped.
    WriteRaw(Compact(request.createResponse(true)));
    ASSERT_TRUE(WaitUntil([&] { return m_received.size() == 1; }));
    EXPECT_EQ(m_received[0].id(), request.id());
}

TEST_F(QJsonRpcSocketTest, NotConnectedIsToldApartFromATimeout) {
    m_pair.server()->close();
    QElapsedTimer clock;
    clock.start();
    const QJsonRpcMessage answer =
        m_socket->sendMessageBlocking(QJsonRpcMessage::createRequest("t.a"), 5000);
    // With 5000 ms allowed, returning in under 1000 shows that the call gives up at once. The
    // answer is an invalid message here, where a timeout yields an error with a code.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(answer.isValid());
    EXPECT_FALSE(m_socket->isValid());
}

TEST(QJsonRpcSocketDeviceTest, SocketWithoutDeviceSendsNothing) {
    auto device = std::make_unique<QLocalSocket>();
    QJsonRpcSocket socket(device.get());
    // The device goes away while the socket still exists, and the socket has to notice. From then
    // on the sending calls return a null reply, which callers must check for, and the blocking
    // call an invalid message.
    device.reset();
    EXPECT_FALSE(socket.isValid());
    EXPECT_EQ(socket.sendMessage(QJsonRpcMessage::createRequest("t.a")), nullptr);
    EXPECT_EQ(socket.invokeRemoteMethod("t.a"), nullptr);
    EXPECT_FALSE(socket.sendMessageBlocking(QJsonRpcMessage::createRequest("t.a"), 1000).isValid());
}

TEST(QJsonRpcSocketDeviceTest, NegativeDefaultTimeoutIsRefused) {
    QJsonRpcSocket socket(nullptr);
    EXPECT_EQ(socket.getDefaultRequestTimeout(), 30000);
    socket.setDefaultRequestTimeout(250);
    // The refused value changes nothing: the 250 set before stays, and the default does not come
    // back.
    socket.setDefaultRequestTimeout(-5);
    EXPECT_EQ(socket.getDefaultRequestTimeout(), 250);
}

// A handler that waits in a blocking call keeps the thread serving: the document
// behind the one it handles is handled meanwhile, each exactly once.
TEST_F(QJsonRpcSocketTest, BlockingCallInsideAHandlerLetsTheStreamGoOn) {
    StartAnsweringPeer();
    QList<QString> order;
    QJsonRpcMessage nested;
    QObject::connect(m_socket.get(), &QJsonRpcAbstractSocket::messageReceived,
                     [&](const QJsonRpcMessage& message) {
                         // A response has no method, so an empty name stands for the answer to the
                         // nested call.
                         order.append(message.method().isEmpty() ? "answer" : message.method());
                         if (message.method() == "t.first") {
                             // The handler for "t.first" is still on the stack here while the same
                             // handler runs again for "t.second" and for the answer.
                             nested = m_socket->sendMessageBlocking(
                                 QJsonRpcMessage::createRequest("t.echo", 1), 5000);
                             order.append("returned");
                         }
                     });
    WriteRaw(Compact(QJsonRpcMessage::createNotification("t.first")) +
             Compact(QJsonRpcMessage::createNotification("t.second")));
    ASSERT_TRUE(WaitUntil([&] { return order.contains("returned"); }));
    EXPECT_EQ(nested.type(), QJsonRpcMessage::Response);
    // The answer is announced to the handlers before the blocking call returns with it, so
    // "answer" comes ahead of "returned".
    EXPECT_EQ(order, (QList<QString>{"t.first", "t.second", "answer", "returned"}));
}

TEST_F(QJsonRpcSocketTest, HandlerMayDestroyTheSocket) {
    QObject::connect(m_socket.get(), &QJsonRpcAbstractSocket::messageReceived,
                     [this](const QJsonRpcMessage&) { m_socket.reset(); });
    WriteRaw(Compact(QJsonRpcMessage::createNotification("t.a")) +
             Compact(QJsonRpcMessage::createNotification("t.b")));
    ASSERT_TRUE(WaitUntil([&] { return !m_socket; }));
    // The recorder from SetUp ran first and noted "t.a". "t.b" was in the same bytes but is not
    // announced any more, as its socket is gone.
    EXPECT_EQ(m_received.size(), 1);
}

TEST_F(QJsonRpcSocketTest, BytesThatCameBeforeTheSocketAreRead) {
    // The socket from SetUp would otherwise read the bytes itself and leave nothing for the late
    // one.
    m_socket.reset();
    WriteRaw(Compact(QJsonRpcMessage::createNotification("t.early")));
    // The bytes now wait in the device and their arrival has already been signalled, so a socket
    // that merely waited for the next signal would miss them.
    ASSERT_TRUE(WaitUntil([&] { return m_pair.server()->bytesAvailable() > 0; }));
    QJsonRpcSocket late(m_pair.server());
    QList<QString> methods;
    // The handler is connected after construction and still gets the message, so the constructor
    // may not announce waiting bytes right away; that has to happen once events run.
    QObject::connect(
        &late, &QJsonRpcAbstractSocket::messageReceived,
        [&methods](const QJsonRpcMessage& message) { methods.append(message.method()); });
    ASSERT_TRUE(WaitUntil([&] { return !methods.isEmpty(); }));
    EXPECT_EQ(methods, QList<QString>{"t.early"});
}

// Global because a Qt message handler is a plain function and cannot capture anything.
QStringList g_debugLines;

void CollectDebugLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg) {
        g_debugLines.append(text);
    }
}

// Diagnostics only while "QJSONRPC_DEBUG" is non-empty, read anew each time.
TEST_F(QJsonRpcSocketTest, DebugLinesOnlyWhileTheVariableIsSet) {
    qunsetenv("QJSONRPC_DEBUG");
    // The handler applies to the whole process, so the previous one is kept and put back at the
    // end.
    const QtMessageHandler previous = qInstallMessageHandler(CollectDebugLines);
    const char* kValues[] = {"", "1", ""};
    for (const char* value : kValues) {
        qputenv("QJSONRPC_DEBUG", value);
        g_debugLines.clear();
        // m_received keeps growing over the three rounds, so each waits for one message more than
        // it began with.
        const int before = m_received.size();
        // The malformed document gives the socket something to report, and the notification behind
        // it shows that it has been dealt with.
        WriteRaw("{bad}" + Compact(QJsonRpcMessage::createNotification("t.n")));
        ASSERT_TRUE(WaitUntil([&] { return m_received.size() == before + 1; }));
        // An empty value starts with the terminating zero, so lines must be absent for "" and
        // present for "1". The last round shows that clearing the variable turns them off again.
        EXPECT_EQ(g_debugLines.isEmpty(), *value == 0) << "QJSONRPC_DEBUG=" << value;
    }
    qInstallMessageHandler(previous);
}

// Requests and notifications reach processRequestMessage; answers do not.
class RecordingSocket : public QJsonRpcSocket {
public:
    using QJsonRpcSocket::QJsonRpcSocket;
    QList<int> types;

protected:
    void processRequestMessage(const QJsonRpcMessage& message) override {
        types.append(message.type());
    }
};

TEST_F(QJsonRpcSocketTest, RequestsAndNotificationsGoToProcessRequestMessage) {
    // Two sockets on one device would compete for its bytes, so the one from SetUp has to go
    // first.
    m_socket.reset();
    RecordingSocket socket(m_pair.server());
    WriteRaw(Compact(QJsonRpcMessage::createRequest("t.r")) +
             Compact(QJsonRpcMessage::createNotification("t.n")) +
             R"({"id":99,"result":1}{"id":98,"error":{"code":1}}{"x":1})");
    ASSERT_TRUE(WaitUntil([&] { return socket.types.size() == 3; }));
    EXPECT_EQ(socket.types, (QList<int>{QJsonRpcMessage::Request, QJsonRpcMessage::Notification,
                                        QJsonRpcMessage::Invalid}));
}

}  // namespace
