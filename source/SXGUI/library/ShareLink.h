// The share link: the text that carries a library's address and id to another
// machine, "serlix://lib?addr=<host>:<port>?id=<ten digits>", optionally followed by
// "?p=<password in plain text>". Links this program builds never carry a password.
// Parsing finds the link anywhere in the text: the host has at least 7 characters
// (the match is greedy, so it ends at the last ":" followed by four digits and
// "?id="), the port exactly 4 digits, the id exactly 10 (more are ignored).
// Any thread.
#pragma once

#include <QString>

// The port of this machine's remote-search server in its links.
inline constexpr int kShareLinkPort = 9923;

struct ShareLinkParts {
    QString address;   // the host as written
    QString port;      // four digits
    QString id;        // ten digits
    QString password;  // after "?p=", or empty
};

QString ShareLink(const QString& address, int port, uint id);
// Whether text holds a usable link (address, port and id all present).
bool ParseShareLink(const QString& text, ShareLinkParts& parts);
// The id text read as an unsigned 32-bit number; 0 when it does not fit.
uint ShareLinkId(const QString& idText);
