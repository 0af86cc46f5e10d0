// The command socket of a running service process: commands and their answers,
// the line framing over a real local socket, the service flags, and "terminate".
#include "FakeServiceRunner.h"
#include "TestEnvironment.h"

#include "service/QtServiceController.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using sxfwtest::Ask;
using sxfwtest::Connect;
using sxfwtest::FakeService;
using sxfwtest::Flags;
using sxfwtest::ReadBytes;

namespace {

// line is sent with CR LF added. answer is the exact reply, which has no line end of its own, so a
// reader must know its length.
struct CommandCase {
    const char* line;
    const char* answer;
};

}  // namespace

TEST(CommandSocketTest, AnswersEachCommandLineAndRunsOnlyTheAcceptedHooks) {
    FakeService service("fwcommands");
    ASSERT_NE(service.startService(Flags(4)), nullptr);
    // Matching is exact: another case or a leading space is refused. After "num:" at least one
    // character is needed, but it need not be a number: "num:x" is accepted and reaches the hook
    // as 0, while "num:" alone is refused.
    const CommandCase kCases[] = {
        {"alive", "true"},  {"num:17", "true"},  {"num:x", "true"},  {"num:-5", "true"},
        {"num:", "false"},  {"NUM:1", "false"},  {"Alive", "false"}, {" alive", "false"},
        {"pause", "false"}, {"resume", "false"}, {"bogus", "false"},
    };
    const auto socket = Connect(service.socketPath());
    ASSERT_TRUE(socket);
    // All commands share one connection and each read takes just the expected length, so a surplus
    // byte would show up in the next answer.
    for (const CommandCase& c : kCases) {
        socket->write(QByteArray(c.line) + "\r\n");
        socket->flush();
        const QByteArray answer(c.answer);
        EXPECT_EQ(ReadBytes(*socket, answer.size()), answer) << c.line;
    }
    // Nothing more than the answers came.
    socket->write("alive\r\n");
    EXPECT_EQ(ReadBytes(*socket, 4), QByteArray("true"));
    // Only the three accepted "num:" lines leave a hook entry; "alive" is answered without one.
    EXPECT_EQ(service.hooksAfterStart(), QStringList({"command 17", "command 0", "command -5"}));
}

TEST(CommandSocketTest, FramesCommandsByLineEnds) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;  // sent one after another
        QByteArray answers;
    };
    // In the bare line feed case both chunks form one line, "alive\nalive", which gets a single
    // "false". The byte 0 case passes the length 15 explicitly, since a plain literal would end at
    // that byte; the "alive" sent afterwards must still be answered.
    const Case kCases[] = {
        {"two lines in one packet", {"alive\r\nalive\r\n"}, "truetrue"},
        {"line completed by later data", {"ali", "ve\r\n"}, "true"},
        {"line end split between packets", {"alive\r", "\nalive\r\n"}, "truetrue"},
        {"empty line skipped", {"\r\nalive\r\n"}, "true"},
        {"empty line between commands", {"alive\r\n\r\nnum:\r\n"}, "truefalse"},
        {"bare line feed is no line end", {"alive\n", "alive\r\n"}, "false"},
        {"text after a byte 0 ignored",
         {QByteArray("alive\r\n\0num:1\r\n", 15), "alive\r\n"},
         "truetrue"},
    };
    FakeService service("fwframing");
    ASSERT_NE(service.startService(Flags(4)), nullptr);
    // Each case gets a new connection, so an unfinished line left by one cannot run into the next.
    for (const Case& c : kCases) {
        const auto socket = Connect(service.socketPath());
        ASSERT_TRUE(socket) << c.name;
        for (const QByteArray& chunk : c.chunks) {
            socket->write(chunk);
            socket->flush();
            // A round trip on another connection lets the service read this chunk
            // on its own before the next one arrives.
            ASSERT_EQ(Ask(service.socketPath(), "alive\r\n", 4), QByteArray("true")) << c.name;
        }
        // The answers come without further data on this connection.
        EXPECT_EQ(ReadBytes(*socket, c.answers.size()), c.answers) << c.name;
        // Two closing commands: an answer too many shifts what follows.
        socket->write("num:\r\nalive\r\n");
        EXPECT_EQ(ReadBytes(*socket, 9), QByteArray("falsetrue")) << c.name;
    }
    // No case may have run a number command, including the "num:1" placed after the byte 0.
    EXPECT_TRUE(service.hookLines("command").isEmpty());
}

TEST(CommandSocketTest, DropsAConnectionThatSendsNoLineEnd) {
    FakeService service("fwflood");
    ASSERT_NE(service.startService(), nullptr);
    const auto socket = Connect(service.socketPath());
    ASSERT_TRUE(socket);
    // Far longer than a real command and without a line end, so the service has to close the
    // connection instead of collecting more.
    socket->write(QByteArray(5000, 'a'));
    socket->flush();
    // waitForReadyRead gives the socket the chance to take in the close before its state is read;
    // its result does not matter here.
    EXPECT_TRUE(sxtest::WaitUntil([&] {
        socket->waitForReadyRead(100);
        return socket->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(socket->readAll(), QByteArray());
    // The service serves others as before.
    EXPECT_EQ(Ask(service.socketPath(), "alive\r\n", 4), QByteArray("true"));
}

TEST(CommandSocketTest, FlagsDecideWhichCommandsReachTheHooks) {
    struct Case {
        int flags;
        const char* line;
        const char* answer;
        const char* hook;  // null when none may run
    };
    // Pause is accepted with flags 1 and 3 and refused with 0, and resume is refused with 4.
    // Terminate is refused with 2 and 3, so flags 3 show both effects at once.
    const Case kCases[] = {
        {1, "pause", "true", "pause"},      {1, "resume", "true", "resume"},
        {0, "pause", "false", nullptr},     {4, "resume", "false", nullptr},
        {2, "terminate", "false", nullptr}, {3, "terminate", "false", nullptr},
        {3, "pause", "true", "pause"},
    };
    // The service name is the same in each round, so the previous service must be gone first; the
    // destructor at the end of the round sees to that.
    for (const Case& c : kCases) {
        const QString label = QString("%1 with flags %2").arg(c.line).arg(c.flags);
        FakeService service("fwflags");
        ASSERT_NE(service.startService(Flags(c.flags)), nullptr) << label.toStdString();
        const QByteArray answer(c.answer);
        EXPECT_EQ(Ask(service.socketPath(), QByteArray(c.line) + "\r\n", answer.size()), answer)
            << label.toStdString();
        const QStringList expected = c.hook ? QStringList{c.hook} : QStringList{};
        EXPECT_EQ(service.hooksAfterStart(), expected) << label.toStdString();
        // Shows that the service still serves, which matters most after a refused "terminate".
        EXPECT_EQ(Ask(service.socketPath(), "alive\r\n", 4), QByteArray("true"))
            << label.toStdString();
    }
}

TEST(CommandSocketTest, FlagsSetWhileServingApplyToTheNextCommand) {
    FakeService service("fwsetflags");
    ASSERT_NE(service.startService(Flags(4)), nullptr);
    const QString path = service.socketPath();
    // Each Ask uses a connection of its own, so the change made by "num:1001" has to hold for the
    // whole service and not just for the connection that sent it.
    EXPECT_EQ(Ask(path, "pause\r\n", 5), QByteArray("false"));
    EXPECT_EQ(Ask(path, "num:1001\r\n", 4), QByteArray("true"));  // flags become 1
    EXPECT_EQ(Ask(path, "pause\r\n", 4), QByteArray("true"));
    EXPECT_EQ(service.hooksAfterStart(), QStringList({"command 1001", "pause"}));
}

TEST(CommandSocketTest, TerminateStopsTheServiceAndRemovesItsSocket) {
    FakeService service("fwterminate");
    QProcess* process = service.startService(Flags(4));
    ASSERT_NE(process, nullptr);
    const QString path = service.socketPath();
    // Confirmed before the stop, so that the missing file at the end proves a removal.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Ask(path, "terminate\r\n", 4), QByteArray("true"));
    ASSERT_TRUE(process->waitForFinished(10000));
    // Together with exit code 0 this tells an orderly stop from a crash or a kill. The hook log
    // must then hold one "stop" and nothing else after the start.
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(service.hooksAfterStart(), QStringList({"stop"}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QtServiceController(service.name()).isRunning());
}
