// The kernel's socket tables as captured text (little-endian words, as an x86 or
// ARM kernel writes them): the owner of a connection's client end is found by its
// own and its peer's address and port, in either table, with IPv4-mapped addresses
// matching their IPv4 form; rows without an owner and unreadable rows never match.
// Then real loopback connections (IPv4 and IPv6): the kernel, asked about the one
// socket, and the live tables both name our uid; a client closed by a reset, or a
// port nobody uses, has no owner.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>

#include "TestEnvironment.h"

#include "http/TcpOwnerTable.h"

namespace {

// A server on 127.0.0.1:10000 (0x2710) owned by uid 1000, with three clients.
const QByteArray kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n"
    "   0: 0100007F:2710 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
    "0 51234 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:2710 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        "
    "0 51240 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:D431 0100007F:2710 01 00000000:00000000 00:00000000 00000000 65534        "
    "0 51239 1 0000000000000000 20 4 30 10 -1\n"
    // An earlier connection from port 54322 waiting out its close: no owner.
    "   3: 0100007F:D432 0100007F:2710 06 00000000:00000000 03:000011D2 00000000     0        "
    "0 0 3 0000000000000000\n"
    // Unreadable rows: a 7-digit address, a cut row, a port out of range.
    "   4: 100007F:D435 0100007F:2710 01 00000000:00000000 00:00000000 00000000  1000\n"
    "   5: 0100007F:D436 0100007F:2710 01\n"
    "   6: 0100007F:1D436 0100007F:2710 01 00000000:00000000 00:00000000 00000000  1000\n";

// A dual-stack server on [::]:10000 owned by uid 1000: a client on ::1 of uid 1001,
// and the server's end of a connection from an IPv4 client (mapped address).
const QByteArray kTcp6 =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:D433 00000000000000000000000001000000:2710 01 "
    "00000000:00000000 00:00000000 00000000  1001        0 61000 1 0000000000000000 20 4 30 "
    "10 -1\n"
    "   1: 0000000000000000FFFF00000100007F:2710 0000000000000000FFFF00000100007F:D434 01 "
    "00000000:00000000 00:00000000 00000000  1000        0 61001 1 0000000000000000 20 4 30 "
    "10 -1\n";

// The IPv4 client of the dual-stack server, in the IPv4 table.
const QByteArray kTcpMappedClient =
    "   7: 0100007F:D434 0100007F:2710 01 00000000:00000000 00:00000000 00000000  1002        "
    "0 61002 1 0000000000000000 20 4 30 10 -1\n";

class TcpOwnerTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            GTEST_SKIP() << "the captured tables are a little-endian kernel's";
        }
        m_table.AddTable(kTcp);
        m_table.AddTable(kTcp6);
        m_table.AddTable(kTcpMappedClient);
    }

    CTcpOwnerTable m_table;
};

TEST_F(TcpOwnerTableTest, FindsTheOwnerOfEachEnd) {
    const QHostAddress v4(QStringLiteral("127.0.0.1"));
    const QHostAddress v6(QStringLiteral("::1"));
    const QHostAddress mapped(QStringLiteral("::ffff:127.0.0.1"));
    struct Case {
        const char* label;
        QHostAddress local;
        quint16 localPort;
        QHostAddress remote;
        quint16 remotePort;
        std::optional<uid_t> owner;
    };
    const Case kCases[] = {
        {"IPv4 client end", v4, 54321, v4, 10000, 65534u},
        {"IPv4 server end", v4, 10000, v4, 54321, 1000u},
        {"IPv6 client end", v6, 54323, v6, 10000, 1001u},
        {"IPv4 client of a dual-stack server, as the server sees it", mapped, 54324, mapped, 10000,
         1002u},
        {"server end in mapped form, asked in IPv4 form", v4, 10000, v4, 54324, 1000u},
        {"the listening socket is no connection", v4, 10000,
         QHostAddress(QStringLiteral("0.0.0.0")), 54321, std::nullopt},
        {"closed connection waiting out its close", v4, 54322, v4, 10000, std::nullopt},
        {"::1 is not 127.0.0.1", v6, 54321, v6, 10000, std::nullopt},
        {"other port", v4, 54320, v4, 10000, std::nullopt},
        {"unreadable address", v4, 0xD435, v4, 10000, std::nullopt},
        {"cut row", v4, 0xD436, v4, 10000, std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(m_table.FindOwner(c.local, c.localPort, c.remote, c.remotePort), c.owner)
            << c.label;
    }
}

TEST_F(TcpOwnerTableTest, SkipsHeadersAndUnreadableRows) {
    // Four good IPv4 rows (one waiting out its close), two IPv6 rows, the mapped client.
    EXPECT_EQ(m_table.RowCount(), 7);
    CTcpOwnerTable empty;
    empty.AddTable(QByteArray());
    empty.AddTable("garbage\n\n   9: zz:zz yy:yy 01 x x x a\n");
    EXPECT_EQ(empty.RowCount(), 0);
}

// A real loopback connection on the address the test runs with; skipped where the
// machine has no such address.
class TcpOwnerSystemTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QHostAddress address(QString::fromLatin1(GetParam()));
        if (!m_server.listen(address, 0)) {
            GTEST_SKIP() << "cannot listen on " << GetParam();
        }
        m_client.connectToHost(address, m_server.serverPort());
        ASSERT_TRUE(m_client.waitForConnected(10000));
        ASSERT_TRUE(sxtest::WaitUntil([&] { return m_server.hasPendingConnections(); }, 10000));
        m_accepted.reset(m_server.nextPendingConnection());
    }

    // The owner of the client's end, asked as the server does (client end = its peer).
    CTcpOwnerTable::KernelAnswer AskKernel() const {
        return CTcpOwnerTable::AskKernel(m_accepted->peerAddress(), m_accepted->peerPort(),
                                         m_accepted->localAddress(), m_accepted->localPort());
    }
    std::optional<uid_t> FromTables() const {
        return CTcpOwnerTable::ReadSystemTables().FindOwner(
            m_accepted->peerAddress(), m_accepted->peerPort(), m_accepted->localAddress(),
            m_accepted->localPort());
    }
    std::optional<uid_t> FindSystemOwner() const {
        return CTcpOwnerTable::FindSystemOwner(m_accepted->peerAddress(), m_accepted->peerPort(),
                                               m_accepted->localAddress(), m_accepted->localPort());
    }

    QTcpServer m_server;
    QTcpSocket m_client;
    std::unique_ptr<QTcpSocket> m_accepted;
};

TEST_P(TcpOwnerSystemTest, FindsOurUidForALiveConnection) {
    const CTcpOwnerTable::KernelAnswer answer = AskKernel();
    ASSERT_TRUE(answer.bAnswered) << "this Linux kernel answers sock_diag requests";
    EXPECT_EQ(answer.owner, std::optional<uid_t>(::getuid()));
    EXPECT_EQ(FromTables(), std::optional<uid_t>(::getuid()));
    EXPECT_EQ(FindSystemOwner(), std::optional<uid_t>(::getuid()));
    // The server's end is a socket too, but asked with the ends swapped.
    EXPECT_EQ(CTcpOwnerTable::AskKernel(m_accepted->localAddress(), m_accepted->localPort(),
                                        m_accepted->peerAddress(), m_accepted->peerPort())
                  .owner,
              std::optional<uid_t>(::getuid()));
}

TEST_P(TcpOwnerSystemTest, AClosedClientHasNoOwner) {
    // Closed with a reset (linger 0): the client's socket is gone at once; a plain
    // close would leave it waiting for the server's side to close too.
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(static_cast<int>(m_client.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                           &reset, sizeof reset),
              0);
    m_client.abort();
    const CTcpOwnerTable::KernelAnswer answer = AskKernel();
    ASSERT_TRUE(answer.bAnswered);
    EXPECT_EQ(answer.owner, std::nullopt);
    EXPECT_EQ(FromTables(), std::nullopt);
    EXPECT_EQ(FindSystemOwner(), std::nullopt);
}

TEST_P(TcpOwnerSystemTest, AnotherPortHasNoOwner) {
    const quint16 otherPort = m_accepted->peerPort() == 1 ? 2 : 1;
    const CTcpOwnerTable::KernelAnswer answer = CTcpOwnerTable::AskKernel(
        m_accepted->peerAddress(), otherPort, m_accepted->localAddress(), m_accepted->localPort());
    EXPECT_TRUE(answer.bAnswered);
    EXPECT_EQ(answer.owner, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Loopback, TcpOwnerSystemTest, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "IPv4" : "IPv6");
                         });

}  // namespace
