// Runs the raw python3-grpcio peer (raw_peer.py) against a server on loopback
// and returns the JSON object it prints. Requests and replies travel as hex.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <string>

namespace sxtest {

// The peer's output for the arguments; an empty object (and a test failure) when
// it did not run or printed nothing readable.
QJsonObject RunRawPeer(const QStringList& arguments);
QString HexOf(const std::string& bytes);
// "@" and a file in the test's temporary folder holding the hex (for requests too
// long for a command line).
QString HexFile(const std::string& bytes);
std::string BytesOf(const QString& hex);
QString Target4(int port);
QString Target6(int port);
// Whether this machine has an IPv6 loopback address (a second peer address).
bool HasIpv6Loopback();

}  // namespace sxtest
