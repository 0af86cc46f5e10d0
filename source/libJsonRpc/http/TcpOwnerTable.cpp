// Reading the kernel's TCP socket tables (see TcpOwnerTable.h).
#include "http/TcpOwnerTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QList>

namespace {

// The kernel numbers socket states alike in both sources, so this value is compared with
// idiag_state in a netlink record and with the "st" column of a table row.
constexpr int kStateTimeWait = 0x06;
// Columns of a row: "sl", local address, remote address, state, ..., uid.
constexpr int kLocalColumn = 1;
constexpr int kRemoteColumn = 2;
constexpr int kStateColumn = 3;
// Counted after ParseRow has split at blanks: tx_queue:rx_queue and tr:tm->when are each one field
// joined by a colon, so they take columns 4 and 5, retrnsmt takes 6 and uid 7.
constexpr int kUidColumn = 7;

// 8 hexadecimal digits (IPv4) or 32 (IPv6), each group of 8 one word in host order.
std::optional<QHostAddress> ParseAddress(const QByteArray& hex) {
    // This check also bounds the loop below to one or four words, so the copies stay within the 16
    // bytes.
    if (hex.size() != 8 && hex.size() != 32) {
        return std::nullopt;
    }
    quint8 bytes[16];
    for (int word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        const quint32 value = hex.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        // Storing the word in host order undoes the kernel's printing and leaves the address bytes
        // in network order. On a little-endian machine "0100007F" becomes the value 0x0100007F,
        // which lies in memory as 7F 00 00 01, that is 127.0.0.1.
        std::memcpy(bytes + word * 4, &value, sizeof value);
    }
    if (hex.size() == 8) {
        // This QHostAddress constructor takes a number in host order, so the first byte has to
        // become the highest one.
        return QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                            quint32(bytes[2]) << 8 | bytes[3]);
    }
    return QHostAddress(bytes);
}

// "ADDRESS:PORT"
bool ParseEndpoint(const QByteArray& field, QHostAddress& address, quint16& port) {
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 2) {
        return false;
    }
    const std::optional<QHostAddress> parsed = ParseAddress(parts[0]);
    bool ok = false;
    const uint value = parts[1].toUInt(&ok, 16);
    // The range is checked before narrowing, since a larger value would wrap to another port.
    // "0100007F:2AD0" gives port 0x2AD0, which is 10960.
    if (!parsed || !ok || value > 0xFFFF) {
        return false;
    }
    address = *parsed;
    port = quint16(value);
    return true;
}

bool SameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// A file that cannot be opened gives empty text, which adds no rows, so a machine without one of
// the tables is still searched in the other.
QByteArray ReadProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kernel answers a sock_diag request within the send; the bound only guards
// against a reply that never comes.
constexpr int kDiagReplyWaitMs = 1000;

// Sent as one block: the netlink header must come first, with the request directly behind it.
struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

// Fills an inet_diag address field (network order) in the request's family.
void FillAddress(const QHostAddress& address, bool v4, __be32 field[4]) {
    // Only the first word is set for IPv4; the other three stay zero because BuildDiagRequest
    // clears the whole message first.
    if (v4) {
        field[0] = htonl(address.toIPv4Address());
        return;
    }
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(field, bytes.c, sizeof bytes.c);
}

DiagRequest BuildDiagRequest(const QHostAddress& localAddress, quint16 localPort,
                             const QHostAddress& remoteAddress, quint16 remotePort) {
    bool localV4 = false;
    bool remoteV4 = false;
    localAddress.toIPv4Address(&localV4);  // also true for an IPv4-mapped address
    remoteAddress.toIPv4Address(&remoteV4);
    // One request has one family for both ends. If either end is not IPv4, both are written as
    // IPv6, and an IPv4 end then takes its mapped form.
    const bool v4 = localV4 && remoteV4;
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag the kernel looks up the one socket named by the id instead of listing
    // many.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = v4 ? AF_INET : AF_INET6;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // No state is excluded here; ReadDiagReply deals with TIME_WAIT itself.
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = htons(localPort);
    message.request.id.idiag_dport = htons(remotePort);
    // The caller knows no cookie, so the socket is identified by its addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    FillAddress(localAddress, v4, message.request.id.idiag_src);
    FillAddress(remoteAddress, v4, message.request.id.idiag_dst);
    return message;
}

// Reads the one reply: the socket's record, or an error (ENOENT: no such socket).
CTcpOwnerTable::KernelAnswer ReadDiagReply(const char* buffer, int length) {
    CTcpOwnerTable::KernelAnswer answer;
    for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            // The kernel reports errors as negative errno values. ENOENT counts as an answer
            // without an owner and ends the search; any other error leaves bAnswered false, which
            // sends FindSystemOwner to the tables.
            answer.bAnswered = error->error == -ENOENT;
            return answer;
        }
        // The length is checked before the payload is read as a record, so a short message is
        // skipped.
        if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            const auto* record = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            answer.bAnswered = true;
            if (record->idiag_state != kStateTimeWait) {
                answer.owner = record->idiag_uid;
            }
            return answer;
        }
    }
    return answer;
}

// Closes the netlink socket on every way out.
class NetlinkSocket {
public:
    NetlinkSocket() : m_fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

CTcpOwnerTable::KernelAnswer CTcpOwnerTable::AskKernel(const QHostAddress& localAddress,
                                                       quint16 localPort,
                                                       const QHostAddress& remoteAddress,
                                                       quint16 remotePort) {
    const NetlinkSocket diag;
    if (diag.Fd() < 0) {
        return KernelAnswer();
    }
    // Split into seconds and microseconds: 1000 ms gives 1 and 0.
    const timeval wait{kDiagReplyWaitMs / 1000, (kDiagReplyWaitMs % 1000) * 1000};
    ::setsockopt(diag.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const DiagRequest message =
        BuildDiagRequest(localAddress, localPort, remoteAddress, remotePort);
    // The zeroed nl_pid addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.Fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        return KernelAnswer();
    }
    // Aligned because ReadDiagReply reads netlink headers directly from this buffer.
    alignas(nlmsghdr) char buffer[8192];
    const ssize_t length = ::recv(diag.Fd(), buffer, sizeof buffer, 0);
    // A receive that timed out also ends here and counts as unanswered.
    if (length <= 0) {
        return KernelAnswer();
    }
    return ReadDiagReply(buffer, static_cast<int>(length));
}

std::optional<uid_t> CTcpOwnerTable::FindSystemOwner(const QHostAddress& localAddress,
                                                     quint16 localPort,
                                                     const QHostAddress& remoteAddress,
                                                     quint16 remotePort) {
    const KernelAnswer answer = AskKernel(localAddress, localPort, remoteAddress, remotePort);
    // An answer without an owner is final: the tables are read only when the kernel gave no
    // answer.
    if (answer.bAnswered) {
        return answer.owner;
    }
    return ReadSystemTables().FindOwner(localAddress, localPort, remoteAddress, remotePort);
}

void CTcpOwnerTable::AddTable(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        if (const std::optional<Row> row = ParseRow(line)) {
            m_rows.append(*row);
        }
    }
}

CTcpOwnerTable CTcpOwnerTable::ReadSystemTables() {
    CTcpOwnerTable table;
    table.AddTable(ReadProcFile("/proc/net/tcp"));
    table.AddTable(ReadProcFile("/proc/net/tcp6"));
    return table;
}

std::optional<uid_t> CTcpOwnerTable::FindOwner(const QHostAddress& localAddress, quint16 localPort,
                                               const QHostAddress& remoteAddress,
                                               quint16 remotePort) const {
    for (const Row& row : m_rows) {
        if (row.state != kStateTimeWait && row.localPort == localPort &&
            row.remotePort == remotePort && SameAddress(row.localAddress, localAddress) &&
            SameAddress(row.remoteAddress, remoteAddress)) {
            return row.uid;
        }
    }
    return std::nullopt;
}

std::optional<CTcpOwnerTable::Row> CTcpOwnerTable::ParseRow(const QByteArray& line) {
    // Rows are padded with varying runs of blanks; simplified() reduces each to one, which keeps
    // the column numbers valid.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() <= kUidColumn || !fields[0].endsWith(':')) {
        return std::nullopt;  // the header, an empty line or a cut row
    }
    Row row;
    bool stateOk = false;
    bool uidOk = false;
    row.state = fields[kStateColumn].toInt(&stateOk, 16);
    // The uid is printed in decimal, unlike the state, addresses and ports.
    row.uid = fields[kUidColumn].toUInt(&uidOk);
    if (!stateOk || !uidOk ||
        !ParseEndpoint(fields[kLocalColumn], row.localAddress, row.localPort) ||
        !ParseEndpoint(fields[kRemoteColumn], row.remoteAddress, row.remotePort)) {
        return std::nullopt;
    }
    return row;
}
