// Which user owns the socket at the other end of a TCP connection on this machine.
// The HTTP server asks it about each accepted connection (FindSystemOwner).
//
// The kernel is asked about that one socket through NETLINK_SOCK_DIAG: a
// SOCK_DIAG_BY_FAMILY request (inet_diag_req_v2) naming its exact address and port
// pair in its own family (AF_INET for IPv4 and IPv4-mapped addresses, AF_INET6
// otherwise) answers with one inet_diag_msg whose idiag_uid is the owner, or with
// the error ENOENT when no such socket exists. The cost is a few system calls
// whatever the number of sockets on the machine. Only where that cannot be asked
// (a kernel without sock_diag) are the whole tables read and searched instead:
// "/proc/net/tcp" and "/proc/net/tcp6", which grow with the machine's sockets.
//
// Table format (one header line, then one row per socket, fields apart by blanks):
//    sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ...
//     0: 0100007F:2AD0 0100007F:D5A2 01 00000000:00000000 00:00000000 00000000  1000 ...
// An address is hexadecimal: IPv4 one 32-bit word, IPv6 four, each word printed as
// the number the address bytes make in the host's byte order (so 127.0.0.1 reads
// "0100007F" on a little-endian machine); the port after ":" is plain hexadecimal.
// "st" is the socket state; a TIME_WAIT row (06) no longer has an owner and its uid
// column says 0, so it never matches.
//
// IPv4-mapped IPv6 addresses (::ffff:127.0.0.1) compare equal to their IPv4 form:
// a client's IPv4 socket that reached a dual-stack server shows in the IPv4 table
// while the server sees the mapped form. Rows that cannot be read are skipped.
// Value type; any thread (each kernel question opens a netlink socket of its own).
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QHostAddress>
#include <QVector>
#include <optional>

class CTcpOwnerTable {
public:
    // Adds the rows of one table's text.
    void AddTable(const QByteArray& text);

    // Both tables of this process's network namespace as they are now.
    static CTcpOwnerTable ReadSystemTables();

    // The kernel's answer about one socket (see the top).
    struct KernelAnswer {
        bool bAnswered = false;      // false: sock_diag could not be asked
        std::optional<uid_t> owner;  // none: no such live socket (or waiting out its close)
    };
    // Asks the kernel through sock_diag about the socket whose own end is
    // localAddress:localPort and whose other end is remoteAddress:remotePort.
    static KernelAnswer AskKernel(const QHostAddress& localAddress, quint16 localPort,
                                  const QHostAddress& remoteAddress, quint16 remotePort);

    // The owner of that socket in this process's network namespace: the kernel's
    // answer, else (sock_diag unavailable) the one the tables read now give.
    static std::optional<uid_t> FindSystemOwner(const QHostAddress& localAddress, quint16 localPort,
                                                const QHostAddress& remoteAddress,
                                                quint16 remotePort);

    // The uid of the socket whose own end is localAddress:localPort and whose other
    // end is remoteAddress:remotePort; none when no live row has both.
    std::optional<uid_t> FindOwner(const QHostAddress& localAddress, quint16 localPort,
                                   const QHostAddress& remoteAddress, quint16 remotePort) const;

    int RowCount() const { return m_rows.size(); }

private:
    struct Row {
        QHostAddress localAddress;
        quint16 localPort = 0;
        QHostAddress remoteAddress;
        quint16 remotePort = 0;
        int state = 0;
        uid_t uid = 0;
    };

    static std::optional<Row> ParseRow(const QByteArray& line);

    QVector<Row> m_rows;
};
