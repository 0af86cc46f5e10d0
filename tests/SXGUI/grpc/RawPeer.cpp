// Running the raw peer; see the header.
#include "RawPeer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

namespace sxtest {

// Runs the Python peer as a child process and turns its standard output into a JSON object, while
// its error output goes straight to the test log. The helpers below prepare its arguments: message
// bytes become hex, or a file of hex, and ports become targets.
QJsonObject RunRawPeer(const QStringList& arguments) {
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start("/usr/bin/python3", QStringList{SX_RAW_PEER} + arguments);
    // A failed start, two minutes without an end and a non-zero exit all come here, so callers get
    // an empty object and a recorded failure.
    if (!peer.waitForFinished(120000) || peer.exitCode() != 0) {
        peer.kill();
        peer.waitForFinished(5000);
        ADD_FAILURE() << "raw peer failed: " << arguments.join(' ').left(200).toStdString();
        return QJsonObject();
    }
    const QJsonDocument out = QJsonDocument::fromJson(peer.readAllStandardOutput());
    EXPECT_TRUE(out.isObject()) << "raw peer printed no object";
    return out.object();
}

QString HexOf(const std::string& bytes) {
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex());
}

std::string BytesOf(const QString& hex) {
    return QByteArray::fromHex(hex.toLatin1()).toStdString();
}

// The counter gives each call a new file, and the static folder lasts until the program ends, so
// the path stays good while a peer reads it.
QString HexFile(const std::string& bytes) {
    static QTemporaryDir dir;
    static int counter = 0;
    const QString path = dir.filePath(QString("request%1.hex").arg(++counter));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(HexOf(bytes).toLatin1());
    return "@" + path;
}

QString Target4(int port) {
    return QString("127.0.0.1:%1").arg(port);
}

QString Target6(int port) {
    return QString("[::1]:%1").arg(port);
}

// Port 0 takes any free port, so only a missing address should make this fail; the probe closes on
// return.
bool HasIpv6Loopback() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

}  // namespace sxtest
