// Value protection: the byte format, hand-derived vectors, modes, round trips and
// every last-error value. The random byte is fixed by seeding qrand() after the
// cipher is made (the constructor seeds it from the clock).
#include "cipher/ValueCipher.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
// Seeds this thread's qrand() so that its next value has the given low byte.
void NextRandomByteIs(quint8 wanted) {
    for (uint seed = 1; seed < 1000000; ++seed) {
        qsrand(seed);
        if ((qrand() & 0xFF) == wanted) {
            qsrand(seed);
            return;
        }
    }
    FAIL() << "no seed gives " << int(wanted);
}
QT_WARNING_POP

const quint64 kKey = 0x0123456789ABCDEFULL;

QByteArray Tampered(QByteArray bytes, int index) {
    bytes[index] = static_cast<char>(bytes.at(index) ^ 0x01);
    return bytes;
}

}  // namespace

// Vectors worked out by hand from the format: random byte 0x5A, key bytes
// EF CD AB 89 67 45 23 01; CRC-16/X-25("abc") = 0x9E25.
TEST(ValueCipherTest, KnownAnswerVectors) {
    struct Case {
        quint64 key;
        CValueCipher::ProtectionMode protection;
        const char* expected;
    };
    const Case kCases[] = {
        {kKey, CValueCipher::ProtectChecksum, "0302B5E6688085A3"},
        {kKey, CValueCipher::ProtectHash, "0304B5D1E354050722A22750C5697F4231F271205B0AF0D495F7"},
        // Key 0 still chains: each byte is the inner byte XOR the previous output byte.
        {0, CValueCipher::ProtectNone, "03005A3B593A"},
    };
    for (const Case& c : kCases) {
        CValueCipher cipher(c.key);
        cipher.SetProtectionMode(c.protection);
        NextRandomByteIs(0x5A);
        EXPECT_EQ(cipher.EncryptText("abc"), QString(c.expected)) << c.expected;
        EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone);
        EXPECT_EQ(cipher.DecryptText(c.expected), "abc") << c.expected;
    }
}

TEST(ValueCipherTest, ChecksumIsCrc16X25) {
    // The format's checksum: the standard check value over "123456789" is 0x906E.
    EXPECT_EQ(qChecksum("123456789", 9), 0x906E);
}

TEST(ValueCipherTest, EmptyTextWithDefaultModes) {
    CValueCipher cipher;
    const QString text = cipher.EncryptText(QString());
    ASSERT_EQ(text.size(), 10);  // version, flags, random byte, two checksum bytes
    EXPECT_TRUE(text.startsWith("0302")) << text.toStdString();
    EXPECT_EQ(cipher.DecryptText(text), QString());
    EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone);
}

TEST(ValueCipherTest, TextIsUpperCaseHexAndReadsBackInAnyCase) {
    CValueCipher cipher(kKey);
    const QString plain = QString::fromUtf8("pässwörd ✓ 密码");
    const QString text = cipher.EncryptText(plain);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]+$").match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(cipher.DecryptText(text), plain);
    EXPECT_EQ(cipher.DecryptText(text.toLower()), plain);
    // Characters that are not hex digits are skipped.
    QString spaced = text.toLower();
    spaced.insert(4, " \n-");
    EXPECT_EQ(cipher.DecryptText(spaced), plain);
}

TEST(ValueCipherTest, EveryModeRoundTripsWithItsFlags) {
    const QByteArray longRepetitive = QByteArray("password ").repeated(200);
    const QByteArray plains[] = {QByteArray(), QByteArray("abc"), longRepetitive,
                                 QByteArray("\x00\xFF\x10 binary", 10)};
    for (int compression = 0; compression <= 2; ++compression) {
        for (int protection = 0; protection <= 2; ++protection) {
            for (const QByteArray& plain : plains) {
                CValueCipher cipher(kKey);
                cipher.SetCompressionMode(CValueCipher::CompressionMode(compression));
                cipher.SetProtectionMode(CValueCipher::ProtectionMode(protection));
                const QByteArray bytes = cipher.EncryptBytes(plain);
                const bool compressed =
                    compression == 1 ||
                    (compression == 0 && qCompress(plain, 9).size() < plain.size());
                const char flags = (compressed ? 0x01 : 0) | (protection == 1 ? 0x02 : 0) |
                                   (protection == 2 ? 0x04 : 0);
                const auto where = testing::Message()
                                   << "compression " << compression << " protection " << protection
                                   << " size " << plain.size();
                ASSERT_GE(bytes.size(), 3) << where;
                EXPECT_EQ(bytes.at(0), 0x03) << where;
                EXPECT_EQ(bytes.at(1), flags) << where;
                EXPECT_EQ(cipher.DecryptBytes(bytes), plain) << where;
                EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone) << where;
            }
        }
    }
}

TEST(ValueCipherTest, AutomaticCompressionOnlyWhenSmaller) {
    CValueCipher cipher;
    EXPECT_EQ(cipher.EncryptBytes(QByteArray("x").repeated(1000)).at(1), 0x03);
    EXPECT_EQ(cipher.EncryptBytes("short").at(1), 0x02);
}

TEST(ValueCipherTest, RandomByteVariesTheWholeText) {
    CValueCipher cipher(kKey);
    NextRandomByteIs(0x11);
    const QString first = cipher.EncryptText("secret");
    NextRandomByteIs(0x22);
    const QString second = cipher.EncryptText("secret");
    ASSERT_EQ(first.size(), second.size());
    // A different random byte changes every protected byte after it.
    for (int i = 4; i < first.size(); i += 2) {
        EXPECT_NE(first.mid(i, 2), second.mid(i, 2)) << "byte " << i / 2;
    }
    EXPECT_EQ(cipher.DecryptText(first), "secret");
    EXPECT_EQ(cipher.DecryptText(second), "secret");
}

TEST(ValueCipherTest, ReadingFailuresSetTheLastError) {
    CValueCipher cipher(kKey);
    const QByteArray good = cipher.EncryptBytes("secret");
    CValueCipher hashing(kKey);
    hashing.SetProtectionMode(CValueCipher::ProtectHash);
    const QByteArray hashed = hashing.EncryptBytes("secret");
    struct Case {
        const char* name;
        CValueCipher* reader;
        QByteArray input;
        CValueCipher::Error error;
    };
    const Case kCases[] = {
        {"version byte", &cipher, Tampered(good, 0), CValueCipher::ErrorVersion},
        {"payload byte", &cipher, Tampered(good, good.size() - 1), CValueCipher::ErrorIntegrity},
        {"checksum byte", &cipher, Tampered(good, 3), CValueCipher::ErrorIntegrity},
        {"hashed payload", &hashing, Tampered(hashed, hashed.size() - 1),
         CValueCipher::ErrorIntegrity},
        {"flags claim a hash", &cipher, QByteArray("\x03\x04", 2) + good.mid(2),
         CValueCipher::ErrorIntegrity},
        {"no room for a checksum", &cipher, QByteArray("\x03\x02\x00\x00", 4),
         CValueCipher::ErrorIntegrity},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.reader->DecryptBytes(c.input), QByteArray()) << c.name;
        EXPECT_EQ(c.reader->GetLastError(), c.error) << c.name;
        // A good text afterwards clears the error again.
        c.reader->DecryptBytes(c.reader == &cipher ? good : hashed);
        EXPECT_EQ(c.reader->GetLastError(), CValueCipher::ErrorNone) << c.name;
    }
}

TEST(ValueCipherTest, WrongKeyFailsTheCheck) {
    CValueCipher writer(kKey);
    CValueCipher reader(kKey + 1);
    EXPECT_EQ(reader.DecryptText(writer.EncryptText("secret")), QString());
    EXPECT_EQ(reader.GetLastError(), CValueCipher::ErrorIntegrity);
}

TEST(ValueCipherTest, TooShortInputLeavesTheLastErrorAlone) {
    CValueCipher cipher;
    cipher.DecryptBytes(QByteArray("\x07\x02\x00", 3));
    ASSERT_EQ(cipher.GetLastError(), CValueCipher::ErrorVersion);
    for (const QByteArray& shortInput :
         {QByteArray(), QByteArray("\x03"), QByteArray("\x03\x02")}) {
        EXPECT_EQ(cipher.DecryptBytes(shortInput), QByteArray());
        EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorVersion);
    }
}

TEST(ValueCipherTest, SetKeyReplacesTheKey) {
    CValueCipher writer(kKey);
    const QByteArray bytes = writer.EncryptBytes("secret");
    CValueCipher reader;
    EXPECT_EQ(reader.DecryptBytes(bytes), QByteArray());
    reader.SetKey(kKey);
    EXPECT_EQ(reader.DecryptBytes(bytes), QByteArray("secret"));
}
