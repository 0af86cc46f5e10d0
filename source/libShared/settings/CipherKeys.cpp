// The value-protection keys; see the header for the contract. The built-in keys
// are kept as scattered 16-bit pieces and put together only when asked for, so
// that the program holds neither of them as one constant.
#include "settings/CipherKeys.h"

#include <QRegularExpression>

#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Piece i of a key is bits 16 * kOrder[i] to 16 * kOrder[i] + 15.
constexpr int kOrder[4] = {2, 0, 3, 1};
constexpr quint16 kSettingPieces[4] = {0x074F, 0x4063, 0xF544, 0xC5A1};
constexpr quint16 kLibraryPieces[4] = {0xC87B, 0x57FC, 0x0295, 0x7C11};

quint64 Assemble(const quint16 (&pieces)[4]) {
    quint64 key = 0;
    for (int i = 0; i < 4; ++i) {
        key |= static_cast<quint64>(pieces[i]) << (16 * kOrder[i]);
    }
    return key;
}

QString ToText(quint64 key) {
    return QString("%1").arg(key, 16, 16, QChar('0')).toUpper();
}

// The stored override when it is a valid key, else the built-in key.
QString KeyText(const char* setting, const quint16 (&pieces)[4]) {
    QString stored;
    if (!GetSettingValue(setting, stored)) {
        return ToText(Assemble(pieces));
    }
    static const QRegularExpression kHexKey("^[0-9A-Fa-f]{1,16}$");
    const QString text = stored.trimmed();
    if (!kHexKey.match(text).hasMatch()) {
        SX_LOG(QString("Setting %1 is not a 64-bit hexadecimal key; the built-in key is used.")
                   .arg(setting));
        return ToText(Assemble(pieces));
    }
    return ToText(text.toULongLong(nullptr, 16));
}

}  // namespace

QString GetSettingCipherKey() {
    return KeyText(kSettingSettingsKey, kSettingPieces);
}

QString GetLibraryCipherKey() {
    return KeyText(kSettingLibraryKey, kLibraryPieces);
}
