// The service controller against real local sockets: what goes over the wire for
// each command, how answers are read, the bounded wait, the peer's uid, whether the
// service counts as running, and starting the recorded program.
#include "service/PeerUid.h"
#include "service/QtServiceController.h"
#include "service/QtUnixSocket.h"
#include "service/ServiceUnitFile.h"

#include "ChildProcess.h"
#include "CommandServer.h"
#include "ForkedChild.h"
#include "OtherUserFolder.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

// The capitals and the space are dropped from the socket's file name, where it becomes "ctltest",
// so these tests also cover a name that has to be filtered.
const QString kName = "Ctl Test";

QString SocketPath() {
    return QtServiceController::socketPath(kName);
}

// Changes the working folder for one test.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& folder) : m_saved(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    // Restores the folder on each way out of a test, including the early return of a failed
    // ASSERT.
    ~WorkingFolder() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// Listens at path as user "nobody" until killed (runs in a forked child).
int ServeAsNobody(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The group is given up before the user, since a process that is no longer root may not change
    // its group. Both come before bind and listen, so the socket file and the credentials a client
    // sees as its peer's belong to the other user.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 5) != 0) {
        // The child's end tells the waiting test that the server could not be set up.
        return 1;
    }
    // No accept is needed: a local stream connection is completed by the listen queue, and the
    // client can look up the peer's uid from there.
    for (;;) {
        ::pause();
    }
}

}  // namespace

// ---- Commands on the wire

TEST(ServiceCommandTest, EachCommandSendsOneLine) {
    const struct {
        const char* label;
        std::function<bool(QtServiceController&)> send;
        // The exact bytes expected. stop() goes out as "terminate", a numeric code as "num:" and
        // its decimal value, with the minus sign kept, and a raw command as given; each ends with
        // \r\n.
        QByteArray line;
    } cases[] = {
        {"stop", [](QtServiceController& c) { return c.stop(); }, "terminate\r\n"},
        {"pause", [](QtServiceController& c) { return c.pause(); }, "pause\r\n"},
        {"resume", [](QtServiceController& c) { return c.resume(); }, "resume\r\n"},
        {"code 5", [](QtServiceController& c) { return c.sendCommand(5); }, "num:5\r\n"},
        {"code -17", [](QtServiceController& c) { return c.sendCommand(-17); }, "num:-17\r\n"},
        {"raw",
         [](QtServiceController&) { return QtServiceController::sendRawCommand(kName, "alive"); },
         "alive\r\n"},
    };
    for (const auto& item : cases) {
        // A new server for each case, so its list starts empty and must hold just this command.
        CommandServer server(SocketPath(), CommandServer::Reply::Answer, "true");
        ASSERT_TRUE(server.IsListening());
        QtServiceController controller(kName);
        EXPECT_TRUE(item.send(controller)) << item.label;
        ASSERT_TRUE(sxtest::WaitUntil([&] { return !server.Requests().isEmpty(); }, 5000));
        // One entry also means one connection: the controller does not first connect to ask
        // whether the service runs.
        EXPECT_EQ(server.Requests(), QList<QByteArray>{item.line}) << item.label;
    }
}

TEST(ServiceCommandTest, OnlyTheAnswerTrueCountsAsSuccess) {
    // The answer is compared up to its first zero byte, so "true\0junk" succeeds; its length of 9
    // is given because the plain constructor would stop at that zero. Otherwise the match is
    // exact: another case, a line end or one more letter all count as failure.
    const struct {
        QByteArray answer;
        bool success;
    } cases[] = {
        {"true", true},      {QByteArray("true\0junk", 9), true},
        {"false", false},    {"True", false},
        {"true\r\n", false}, {"truex", false},
    };
    for (const auto& item : cases) {
        CommandServer server(SocketPath(), CommandServer::Reply::Answer, item.answer);
        EXPECT_EQ(QtServiceController(kName).stop(), item.success) << item.answer.toStdString();
    }
}

TEST(ServiceCommandTest, NoServiceOrNoAnswerIsFalse) {
    EXPECT_FALSE(QtServiceController(kName).stop());  // nothing at the path
    {
        CommandServer server(SocketPath(), CommandServer::Reply::CloseQuietly);
        EXPECT_FALSE(QtServiceController(kName).stop());
        // No wait is needed: the server records the request before it closes the connection, and
        // that close is what ended stop().
        EXPECT_EQ(server.Requests().size(), 1);
    }
    // A socket file nobody listens on any more.
    EXPECT_FALSE(QFileInfo::exists(SocketPath()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(SocketPath());
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Binding without listening and then closing leaves a socket file on disk that refuses
    // connections, like the one a crashed service leaves behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    QtServiceController controller(kName);
    // The presence of the file is not enough to count as running; the connection itself has to
    // succeed.
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.stop());
}

// The wait is read once per process, so the test runs in a copy with a short one.
TEST(ServiceCommandTest, SilentServiceIsGivenUpAfterTheCommandWait) {
    // The first run finds the variable missing or different, starts this same test in a child with
    // the wait set to 300 ms, and reports the child's result. The child finds the value in place
    // and goes on to the real check.
    if (qEnvironmentVariable("SX_SERVICE_COMMAND_WAIT_MS") != "300") {
        QProcessEnvironment env;
        env.insert("SX_SERVICE_COMMAND_WAIT_MS", "300");
        const auto child =
            sxtest::StartSelf("ServiceCommandTest.SilentServiceIsGivenUpAfterTheCommandWait", env);
        EXPECT_TRUE(sxtest::FinishedWell(*child));
        return;
    }
    // Hold reads the command but neither answers nor closes, so only the controller's own time
    // limit can end the call.
    CommandServer server(SocketPath(), CommandServer::Reply::Hold);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(QtServiceController(kName).sendCommand(3));
    // 250 leaves some slack below the 300 ms wait for timer rounding; the wide upper bound allows
    // for a loaded machine.
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !server.Requests().isEmpty(); }, 5000));
    EXPECT_EQ(server.Requests(), QList<QByteArray>{"num:3\r\n"});
}

// ---- Running, and the peer's uid

TEST(ServiceCommandTest, RunningMeansTheSocketAcceptsAndSendsNothing) {
    QtServiceController controller(kName);
    EXPECT_FALSE(controller.isRunning());
    CommandServer server(SocketPath(), CommandServer::Reply::Answer, "true");
    EXPECT_TRUE(controller.isRunning());
    // isRunning can return as soon as the connection is queued, before the server's thread has
    // accepted it, so the record is waited for.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !server.Requests().isEmpty(); }, 5000));
    // A list with one empty entry, not an empty list: one connection was made and closed without a
    // byte being written.
    EXPECT_EQ(server.Requests(), QList<QByteArray>{QByteArray()});
}

TEST(PeerUidTest, ComparesThePeersUid) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Both ends of the pair were made by this process, so the peer's uid is its own effective uid;
    // one above it must not match.
    EXPECT_TRUE(IsPeerUid(pair[0], ::geteuid()));
    EXPECT_TRUE(IsPeerOwnUid(pair[0]));
    EXPECT_FALSE(IsPeerUid(pair[0], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // A pipe is not a socket and has no peer credentials; when they cannot be read the answer must
    // be no.
    EXPECT_FALSE(IsPeerOwnUid(pipeFds[0]));  // no peer at all
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// A server of another user (root can become one in a child) is not talked to.
TEST(PeerUidTest, ServerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a server as another user";
    }
    const sxtest::COtherUserFolder folder;
    ASSERT_FALSE(folder.Path().isEmpty());
    const QByteArray folderName = QFile::encodeName(folder.Path());
    // The folder is handed to the other user, because the child creates its socket file there
    // after it has given up root.
    ASSERT_EQ(::chown(folderName.constData(), 65534, 65534), 0);
    const QByteArray path = folderName + "/s";
    sxtest::CForkedChild child([&path] { return ServeAsNobody(path); });
    ASSERT_GT(child.Pid(), 0);
    // Waiting for either event keeps a child that failed early from costing the whole time-out;
    // the assertion below then tells the two apart.
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return QFileInfo::exists(QString::fromLocal8Bit(path)) || child.HasEnded(); }));
    ASSERT_FALSE(child.HasEnded()) << "the server ended with " << child.ExitCode();
    QtUnixSocket socket;
    EXPECT_FALSE(socket.connectTo(QString::fromLocal8Bit(path)));
    // A refused peer must not leave the connection open behind the false result.
    EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}

// ---- Starting the recorded program

TEST(ServiceStartTest, StartsTheRecordedProgramDetachedInTheCallersFolder) {
    const QString work = sxtest::MakeTempDir("work");
    WorkingFolder inWork(work);
    QtServiceController controller(kName);
    // Without a unit file there is no recorded program to start.
    EXPECT_FALSE(controller.start({"started-uninstalled"}));  // not installed

    // touch makes both halves of the start visible: the file's name shows that the argument was
    // passed on, and its relative path puts it in the folder the program was started in.
    ASSERT_TRUE(WriteUnitFile(kName, "/usr/bin/touch"));
    EXPECT_TRUE(controller.start({"started"}));
    // The program runs detached, so start() can return before the file exists.
    EXPECT_TRUE(sxtest::WaitUntil([&] { return QFileInfo::exists(work + "/started"); }));

    CommandServer server(SocketPath(), CommandServer::Reply::Answer, "true");
    // The listening server makes the service count as running, and start() refuses to launch a
    // second one.
    EXPECT_FALSE(controller.start({"started-running"}));
    // It asked whether the service runs and sent nothing.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !server.Requests().isEmpty(); }, 5000));
    EXPECT_EQ(server.Requests(), QList<QByteArray>{QByteArray()});
}

TEST(ServiceStartTest, RecordedProgramMustBeAnAbsoluteExecutableFile) {
    const QString folder = sxtest::MakeTempDir("programs");
    const QString plain = folder + "/plain";
    ASSERT_TRUE(sxtest::WriteFile(plain, "#!/bin/sh\n"));
    // Removes all execute bits, without which not even root can run the file.
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    // In turn: a bare name, a relative path, a file that is not executable, a folder, which
    // usually has execute bits but is no program, a missing file and an empty path.
    const QString programs[] = {"touch", "usr/bin/touch", plain, folder, folder + "/missing", ""};
    for (const QString& program : programs) {
        // Recording succeeds for each of these values, so the refusal has to come from start(),
        // which checks the program when it is about to run it.
        ASSERT_TRUE(WriteUnitFile(kName, program));
        EXPECT_FALSE(QtServiceController(kName).start()) << program.toStdString();
    }
}
