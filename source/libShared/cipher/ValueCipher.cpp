// Value protection: protecting and reading the format described in ValueCipher.h.
#include "cipher/ValueCipher.h"

#include <zlib.h>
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
// Qt's compressed block starts with the plain length, 4 bytes big-endian.
constexpr int kLengthSize = 4;
// The largest plain value a compressed payload may state: far above any protected
// value (passwords, keys), small enough that a crafted one cannot exhaust memory.
constexpr quint32 kMaxPlainSize = 16 * 1024 * 1024;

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

// Owns a zlib inflate state.
class CInflater {
public:
    CInflater() { m_ready = inflateInit(&m_stream) == Z_OK; }
    ~CInflater() {
        if (m_ready) {
            inflateEnd(&m_stream);
        }
    }
    CInflater(const CInflater&) = delete;
    CInflater& operator=(const CInflater&) = delete;

    // Inflates the whole stream into exactly out.size() bytes.
    bool InflateExactly(const char* in, int inSize, QByteArray& out) {
        if (!m_ready) {
            return false;
        }
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        m_stream.avail_in = static_cast<uInt>(inSize);
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = static_cast<uInt>(out.size());
        return inflate(&m_stream, Z_FINISH) == Z_STREAM_END &&
               m_stream.total_out == static_cast<uLong>(out.size());
    }

private:
    z_stream m_stream = {};
    bool m_ready = false;
};

// Reads a block of qCompress's format. Unlike qUncompress it never grows its
// buffer past the stated length, so a crafted block cannot take gigabytes; false
// when the block is malformed, states too much or inflates to another length.
bool Uncompress(const QByteArray& block, QByteArray& plain) {
    if (block.size() < kLengthSize) {
        return false;
    }
    const quint32 size = qFromBigEndian<quint32>(block.constData());
    if (size > kMaxPlainSize) {
        return false;
    }
    if (size == 0 && block.size() == kLengthSize) {
        plain.clear();  // qCompress writes an empty value as its length alone
        return true;
    }
    QByteArray out(static_cast<int>(size), Qt::Uninitialized);
    CInflater inflater;
    if (!inflater.InflateExactly(block.constData() + kLengthSize, block.size() - kLengthSize,
                                 out)) {
        return false;
    }
    plain = out;
    return true;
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
    const QByteArray payload = CheckedPayload(block.mid(1), flags);
    if (m_lastError == ErrorIntegrity || !(flags & kFlagCompressed)) {
        return payload;
    }
    QByteArray plain;
    if (!Uncompress(payload, plain)) {
        // Without this a damaged or wrongly keyed value would pass as an empty one.
        m_lastError = ErrorIntegrity;
    }
    return plain;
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
