// Value protection: protecting and reading the format described in ValueCipher.h.
#include "cipher/ValueCipher.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtDebug>
#include <QtEndian>

namespace {

constexpr char kVersion = 0x03;
constexpr char kFlagCompressed = 0x01;
constexpr char kFlagChecksum = 0x02;
constexpr char kFlagHash = 0x04;
constexpr int kChecksumSize = 2;
constexpr int kHashSize = 20;
constexpr int kKeyBytes = 8;

// qsrand/qrand are the generator the format was defined with: per thread, and
// reseeded by every cipher; the random byte only varies the output.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
void SeedRandom() {
    qsrand(static_cast<uint>(QDateTime::currentMSecsSinceEpoch() & 0xFFFF));
}

char RandomByte() {
    return static_cast<char>(qrand() & 0xFF);
}
QT_WARNING_POP

QByteArray Checksum(const QByteArray& payload) {
    QByteArray bytes(kChecksumSize, '\0');
    qToBigEndian(qChecksum(payload.constData(), static_cast<uint>(payload.size())), bytes.data());
    return bytes;
}

QByteArray Hash(const QByteArray& payload) {
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
}

}  // namespace

CValueCipher::CValueCipher() : CValueCipher(0) {}

CValueCipher::CValueCipher(quint64 key) {
    SeedRandom();
    SetKey(key);
}

void CValueCipher::SetKey(quint64 key) {
    m_key = key;
    m_keyBytes.resize(0);
    m_keyBytes.resize(kKeyBytes);
    for (int j = 0; j < kKeyBytes; ++j) {
        m_keyBytes[j] = static_cast<char>((key >> (8 * j)) & 0xFF);
    }
}

QByteArray CValueCipher::EncryptBytes(const QByteArray& plain) {
    char flags = 0;
    QByteArray payload = plain;
    if (m_compressionMode == CompressAlways || m_compressionMode == CompressAuto) {
        const QByteArray compressed = qCompress(plain, 9);
        if (m_compressionMode == CompressAlways || compressed.size() < plain.size()) {
            payload = compressed;
            flags |= kFlagCompressed;
        }
    }
    QByteArray integrity;
    if (m_protectionMode == ProtectChecksum) {
        flags |= kFlagChecksum;
        integrity = Checksum(payload);
    } else if (m_protectionMode == ProtectHash) {
        flags |= kFlagHash;
        integrity = Hash(payload);
    }
    QByteArray block = RandomByte() + integrity + payload;
    Chain(block);
    m_lastError = ErrorNone;
    return QByteArray(1, kVersion) + flags + block;
}

QString CValueCipher::EncryptText(const QString& plain) {
    return QString::fromLatin1(EncryptBytes(plain.toUtf8()).toHex().toUpper());
}

QByteArray CValueCipher::DecryptBytes(const QByteArray& cipher) {
    if (cipher.size() < 3) {
        return QByteArray();
    }
    if (cipher.at(0) != kVersion) {
        m_lastError = ErrorVersion;
        qWarning("Invalid version or not a cyphertext.");
        return QByteArray();
    }
    const char flags = cipher.at(1);
    QByteArray block = cipher.mid(2);
    Unchain(block);
    QByteArray payload = CheckedPayload(block.mid(1), flags);
    if (m_lastError == ErrorIntegrity) {
        return QByteArray();
    }
    return (flags & kFlagCompressed) ? qUncompress(payload) : payload;
}

QString CValueCipher::DecryptText(const QString& cipherText) {
    return QString::fromUtf8(DecryptBytes(QByteArray::fromHex(cipherText.toLower().toLatin1())));
}

// The payload after its integrity value; sets the last error to 0 or 3.
QByteArray CValueCipher::CheckedPayload(const QByteArray& block, char flags) {
    int size = 0;
    if (flags & kFlagChecksum) {
        size = kChecksumSize;
    } else if (flags & kFlagHash) {
        size = kHashSize;
    }
    if (block.size() < size) {
        m_lastError = ErrorIntegrity;
        return QByteArray();
    }
    const QByteArray payload = block.mid(size);
    const QByteArray stored = block.left(size);
    const bool intact =
        size == 0 || stored == (size == kChecksumSize ? Checksum(payload) : Hash(payload));
    m_lastError = intact ? ErrorNone : ErrorIntegrity;
    return intact ? payload : QByteArray();
}

void CValueCipher::Chain(QByteArray& block) const {
    char previous = 0;
    for (int i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(block.at(i) ^ m_keyBytes.at(i % kKeyBytes) ^ previous);
        previous = block.at(i);
    }
}

void CValueCipher::Unchain(QByteArray& block) const {
    char previous = 0;
    for (int i = 0; i < block.size(); ++i) {
        const char stored = block.at(i);
        block[i] = static_cast<char>(stored ^ m_keyBytes.at(i % kKeyBytes) ^ previous);
        previous = stored;
    }
}
