// Value protection: turns a short value (a password) into a protected text that
// can be stored and read back only with the same 64-bit key. A light obfuscation
// with an integrity check, not strong cryptography. The key is a setting handed in
// by the owner; it is never logged. One thread at a time per object.
//
// Protected format (bytes; the text form is upper-case hex, two digits per byte):
//   offset 0  version 0x03
//   offset 1  flags: 0x01 payload compressed, 0x02 CRC-16 present, 0x04 SHA-1 present
//   offset 2  chained inner block c[0..n-1]
// Inner block b before chaining:
//   1 byte        random (low 8 bits of qrand())
//   2 / 20 / 0    integrity of the payload: qChecksum (CRC-16/X-25, ISO 3309) most
//                 significant byte first, or the SHA-1 digest, or nothing
//   rest          payload: the plain bytes, or qCompress(plain, 9) with flag 0x01
// Chaining: c[i] = b[i] ^ key[i % 8] ^ c[i-1], c[-1] = 0, where key[j] is byte j of
// the key counted from the least significant byte; i counts from the random byte.
//
// Reading: fewer than 3 bytes give an empty result and leave the last error alone;
// another version gives error 2; a short or failed integrity check, or a compressed
// payload that does not inflate (at most 16 MiB, exactly its stated length), gives
// error 3; success sets error 0. The text form is read case-insensitively, skipping
// characters that are not hex digits, and decoded as UTF-8. Reading never throws:
// any input, a wrongly keyed or crafted one included, ends in a result or error 3.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CValueCipher {
public:
    enum CompressionMode { CompressAuto = 0, CompressAlways = 1, CompressNever = 2 };
    enum ProtectionMode { ProtectNone = 0, ProtectChecksum = 1, ProtectHash = 2 };
    enum Error { ErrorNone = 0, ErrorVersion = 2, ErrorIntegrity = 3 };

    // Both seed this thread's qrand() generator from the clock.
    CValueCipher();
    explicit CValueCipher(quint64 key);

    void SetKey(quint64 key);
    void SetCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    void SetProtectionMode(ProtectionMode mode) { m_protectionMode = mode; }
    Error GetLastError() const { return m_lastError; }

    QByteArray EncryptBytes(const QByteArray& plain);
    QString EncryptText(const QString& plain);
    // Empty on any failure; GetLastError() tells which (and tells a failure from
    // an empty value).
    QByteArray DecryptBytes(const QByteArray& cipher);
    QString DecryptText(const QString& cipherText);

private:
    void Chain(QByteArray& block) const;
    void Unchain(QByteArray& block) const;
    QByteArray CheckedPayload(const QByteArray& block, char flags);

    quint64 m_key = 0;
    QByteArray m_keyBytes;
    CompressionMode m_compressionMode = CompressAuto;
    ProtectionMode m_protectionMode = ProtectChecksum;
    Error m_lastError = ErrorNone;
};
