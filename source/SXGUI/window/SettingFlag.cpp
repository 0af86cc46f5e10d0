// On/off settings (see SettingFlag.h).
#include "window/SettingFlag.h"

#include <QString>

#include "settings/SettingAccess.h"

// Keeps the menus' switches as text in the settings store.
bool IsSettingOn(const char* name, const char* fallback) {
    QString value = QString::fromLatin1(fallback);
    GetSettingValue(QString::fromLatin1(name), value);
    return value.toDouble() != 0;
}

bool StoreSettingFlag(const char* name, bool on) {
    return SetSettingValue(QString::fromLatin1(name),
                           on ? QStringLiteral("1") : QStringLiteral("0"));
}
