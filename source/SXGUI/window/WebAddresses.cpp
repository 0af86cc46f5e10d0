// The help menu's web addresses; see the header.
#include "window/WebAddresses.h"

#include <QHostAddress>
#include <QUrl>

#include "settings/SettingAccess.h"

// Looks up an address and hands it out only when IsUsable accepts its trimmed text, so a missing
// row and a refused address both come back as an empty string.
QString CWebAddresses::Get(const char* key) {
    QString address;
    if (!GetSettingValue(QString::fromLatin1(key), address)) {
        return QString();
    }
    address = address.trimmed();
    return IsUsable(address) ? address : QString();
}

bool CWebAddresses::IsUsable(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    if (url.scheme() != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host();
    // QHostAddress parses numeric addresses only and looks up no names, so "localhost" needs its
    // own comparison.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}
