// Reading the kernel's TCP socket tables (see TcpOwnerTable.h).
#include "http/TcpOwnerTable.h"

#include <cstring>

#include <QFile>
#include <QList>

namespace {

constexpr int kStateTimeWait = 0x06;
// Columns of a row: "sl", local address, remote address, state, ..., uid.
constexpr int kLocalColumn = 1;
constexpr int kRemoteColumn = 2;
constexpr int kStateColumn = 3;
constexpr int kUidColumn = 7;

// 8 hexadecimal digits (IPv4) or 32 (IPv6), each group of 8 one word in host order.
std::optional<QHostAddress> ParseAddress(const QByteArray& hex) {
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
        std::memcpy(bytes + word * 4, &value, sizeof value);
    }
    if (hex.size() == 8) {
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

QByteArray ReadProcFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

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
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() <= kUidColumn || !fields[0].endsWith(':')) {
        return std::nullopt;  // the header, an empty line or a cut row
    }
    Row row;
    bool stateOk = false;
    bool uidOk = false;
    row.state = fields[kStateColumn].toInt(&stateOk, 16);
    row.uid = fields[kUidColumn].toUInt(&uidOk);
    if (!stateOk || !uidOk ||
        !ParseEndpoint(fields[kLocalColumn], row.localAddress, row.localPort) ||
        !ParseEndpoint(fields[kRemoteColumn], row.remoteAddress, row.remotePort)) {
        return std::nullopt;
    }
    return row;
}
