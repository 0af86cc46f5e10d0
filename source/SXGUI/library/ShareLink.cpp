// The share link; see the header.
#include "library/ShareLink.h"

#include <QRegularExpression>

// Writes share links and takes them apart again with one regular expression. Parsing hands all
// parts on as text, and ShareLinkId turns the id into a number in a step of its own, because ten
// digits can exceed 32 bits.
QString ShareLink(const QString& address, int port, uint id) {
    return QStringLiteral("serlix://lib?addr=%1:%2?id=%3")
        .arg(address, QString::number(port), QString::number(id));
}

bool ParseShareLink(const QString& text, ShareLinkParts& parts) {
    static const QRegularExpression pattern(
        QStringLiteral("serlix://lib\\?addr=(.{7,}):(\\d{4})\\?id=(\\d{10})(\\?p=(.+))?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    parts.address = match.captured(1);
    parts.port = match.captured(2);
    parts.id = match.captured(3);
    // Group 4 is the whole optional "?p=" part, so the password itself is group 5, empty when the
    // part is absent.
    parts.password = match.captured(5);
    return !parts.address.isEmpty() && !parts.port.isEmpty() && !parts.id.isEmpty();
}

uint ShareLinkId(const QString& idText) {
    bool ok = false;
    const uint id = idText.toUInt(&ok, 10);
    // "4294967295" is the largest id that fits; "9999999999" gives 0.
    return ok ? id : 0;
}
