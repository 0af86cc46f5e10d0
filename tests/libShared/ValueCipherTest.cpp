// Value protection: the byte format, hand-derived vectors, modes, round trips and
// every last-error value; reading hand-built, damaged, wrongly keyed and crafted
// cipher texts. The random byte is fixed by seeding qrand() after the cipher is
// made (the constructor seeds it from the clock).
#include "cipher/ValueCipher.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include "MessageCapture.h"
#include "settings/CipherKeys.h"

namespace {

// qsrand() and qrand() are marked deprecated in later Qt 5 releases, so the warning is silenced
// for just the one helper that calls them.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
// Seeds this thread's qrand() so that its next value has the given low byte.
void NextRandomByteIs(quint8 wanted) {
    for (uint seed = 1; seed < 1000000; ++seed) {
        qsrand(seed);
        // This call uses up the value being looked for, so the same seed is set again before
        // returning. The next qrand() on this thread then yields it, and any further qrand() call
        // before the encryption would consume it.
        if ((qrand() & 0xFF) == wanted) {
            qsrand(seed);
            return;
        }
    }
    // FAIL() returns from the enclosing function and therefore needs one that returns void. It
    // ends this helper, not the calling test, which goes on with the failure recorded.
    FAIL() << "no seed gives " << int(wanted);
}
QT_WARNING_POP

const quint64 kKey = 0x0123456789ABCDEFULL;

// The array is taken by value, so the caller's copy stays intact for later cases. XOR with 0x01
// flips one bit, so the byte is sure to differ. The index must lie inside the array.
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
    // Each output byte is inner byte XOR key byte XOR previous output byte. For the checksum row
    // the inner block is 5A 9E 25 61 62 63: 5A^EF = B5, 9E^CD^B5 = E6, 25^AB^E6 = 68, 61^89^68 =
    // 80, 62^67^80 = 85 and 63^45^85 = A3. The leading 03 02 is not chained.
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
        // Reading needs no seeding, because the random byte travels in the text as the first inner
        // byte.
        EXPECT_EQ(cipher.DecryptText(c.expected), "abc") << c.expected;
    }
}

// Calls Qt directly, with no cipher involved. The vectors and the hand-built texts rely on this
// checksum, so a different algorithm in qChecksum() shows up here by name.
TEST(ValueCipherTest, ChecksumIsCrc16X25) {
    // The format's checksum: the standard check value over "123456789" is 0x906E.
    EXPECT_EQ(qChecksum("123456789", 9), 0x906E);
}

TEST(ValueCipherTest, EmptyTextWithDefaultModes) {
    CValueCipher cipher;
    const QString text = cipher.EncryptText(QString());
    ASSERT_EQ(text.size(), 10);  // version, flags, random byte, two checksum bytes
    EXPECT_TRUE(text.startsWith("0302")) << text.toStdString();
    // Qt treats a null and an empty string as equal, so this accepts either one. The error check
    // that follows is what tells an empty value from a refusal.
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
    // Position 4 lies between the flags and the random byte. No digit is added or removed, so the
    // remaining digits still pair up into the same bytes.
    spaced.insert(4, " \n-");
    EXPECT_EQ(cipher.DecryptText(spaced), plain);
}

TEST(ValueCipherTest, EveryModeRoundTripsWithItsFlags) {
    const QByteArray longRepetitive = QByteArray("password ").repeated(200);
    // The binary sample needs its explicit length of 10, since construction from a plain C string
    // would stop at its leading zero byte.
    const QByteArray plains[] = {QByteArray(), QByteArray("abc"), longRepetitive,
                                 QByteArray("\x00\xFF\x10 binary", 10)};
    // The loop numbers are cast straight to the enums, so this test depends on their numeric
    // values: compression 0 is automatic, 1 compresses regardless of size and 2 never does, while
    // protection 1 is the checksum and 2 the hash.
    for (int compression = 0; compression <= 2; ++compression) {
        for (int protection = 0; protection <= 2; ++protection) {
            for (const QByteArray& plain : plains) {
                CValueCipher cipher(kKey);
                cipher.SetCompressionMode(CValueCipher::CompressionMode(compression));
                cipher.SetProtectionMode(CValueCipher::ProtectionMode(protection));
                const QByteArray bytes = cipher.EncryptBytes(plain);
                // Repeats the automatic choice with the same level and a strict comparison.
                // qCompress() output includes a four-byte length prefix, so the empty value and
                // "abc" stay plain while the 1800 repetitive bytes are compressed.
                const bool compressed =
                    compression == 1 ||
                    (compression == 0 && qCompress(plain, 9).size() < plain.size());
                // The bits combine freely: forced compression with the hash gives 0x05, and the
                // long sample under automatic compression with the checksum gives 0x03.
                const char flags = (compressed ? 0x01 : 0) | (protection == 1 ? 0x02 : 0) |
                                   (protection == 2 ? 0x04 : 0);
                const auto where = testing::Message()
                                   << "compression " << compression << " protection " << protection
                                   << " size " << plain.size();
                // Fatal, because the reads at index 0 and 1 below must be in range. Three bytes is
                // the minimum: version, flags and random byte.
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
    // 0x03 here is the flags byte, not the version: 0x01 for compressed plus 0x02 for the default
    // checksum.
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
    // A changed cipher byte alters its own inner byte and the one after it, as the chain feeds on
    // cipher bytes. Index 3 thus damages both checksum bytes, and the last index only the last
    // payload byte. With flags 0x04, the 8 bytes left after the random byte are too few for a
    // 20-byte SHA-1; the final case leaves one byte where a checksum needs two.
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
    // The two readers are shared between cases, so the good text at the end of each round also
    // resets the error before the next one.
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
    // Adding 1 changes only the lowest key byte, from EF to F0. That byte is used for inner bytes
    // 0 and 8, the random byte and the final "t" of "secret", which reads as 74 ^ 1F = 6B. The
    // value must be at least six bytes long for the changed key byte to reach the payload.
    CValueCipher reader(kKey + 1);
    EXPECT_EQ(reader.DecryptText(writer.EncryptText("secret")), QString());
    EXPECT_EQ(reader.GetLastError(), CValueCipher::ErrorIntegrity);
}

TEST(ValueCipherTest, TooShortInputLeavesTheLastErrorAlone) {
    CValueCipher cipher;
    cipher.DecryptBytes(QByteArray("\x07\x02\x00", 3));
    // Fatal, because the loop only means something if an earlier error is there to be kept.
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
    // Failing first shows that a default-made reader does not already hold this key, so the
    // success below is due to SetKey().
    EXPECT_EQ(reader.DecryptBytes(bytes), QByteArray());
    reader.SetKey(kKey);
    EXPECT_EQ(reader.DecryptBytes(bytes), QByteArray("secret"));
}

// ---- Reading: hand-built cipher texts, crafted and damaged input.

namespace {

// A cipher text built from the format itself: version 3, flags, then the inner
// block chained with the key (the first byte of inner is the random byte).
QByteArray Seal(quint64 key, char flags, const QByteArray& inner) {
    QByteArray out(1, 0x03);
    out += flags;
    char previous = 0;
    for (int i = 0; i < inner.size(); ++i) {
        previous =
            static_cast<char>(inner.at(i) ^ static_cast<char>(key >> (8 * (i % 8))) ^ previous);
        out += previous;
    }
    return out;
}

QByteArray BigEndian16(quint16 value) {
    // The buffer must already hold two bytes, because qToBigEndian() writes into it without
    // growing it: 0x9E25 becomes 9E 25 on any host.
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

}  // namespace

TEST(ValueCipherTest, HandBuiltCipherTexts) {
    const QByteArray abc("abc");
    struct Case {
        const char* name;
        QByteArray cipher;
        QByteArray plain;
        CValueCipher::Error error;
    };
    // The refused cases sit just past a limit where they can: 19 bytes are one short of a SHA-1,
    // and the three bytes of "abc" cannot hold the four-byte length that starts a qCompress()
    // block.
    const Case kCases[] = {
        {"random byte only, no flags", Seal(kKey, 0x00, "R"), QByteArray(),
         CValueCipher::ErrorNone},
        {"plain payload", Seal(kKey, 0x00, "R" + abc), abc, CValueCipher::ErrorNone},
        // Flags 0x06: the checksum is tested, the rest is payload, no hash.
        {"checksum and hash flags", Seal(kKey, 0x06, "R" + BigEndian16(qChecksum("abc", 3)) + abc),
         abc, CValueCipher::ErrorNone},
        {"hash flag",
         Seal(kKey, 0x04, "R" + QCryptographicHash::hash(abc, QCryptographicHash::Sha1) + abc), abc,
         CValueCipher::ErrorNone},
        {"compressed", Seal(kKey, 0x01, "R" + qCompress(abc, 9)), abc, CValueCipher::ErrorNone},
        {"compressed empty value", Seal(kKey, 0x01, "R" + qCompress(QByteArray(), 9)), QByteArray(),
         CValueCipher::ErrorNone},
        {"unknown flag bits carry no meaning", Seal(kKey, 0x70, "R" + abc), abc,
         CValueCipher::ErrorNone},
        {"wrong checksum", Seal(kKey, 0x02, "R" + BigEndian16(0x1234) + abc), QByteArray(),
         CValueCipher::ErrorIntegrity},
        {"no room for a hash", Seal(kKey, 0x04, "R" + QByteArray(19, 'h')), QByteArray(),
         CValueCipher::ErrorIntegrity},
        {"compressed flag on plain bytes", Seal(kKey, 0x01, "R" + abc), QByteArray(),
         CValueCipher::ErrorIntegrity},
    };
    for (const Case& c : kCases) {
        CValueCipher cipher(kKey);
        EXPECT_EQ(cipher.DecryptBytes(c.cipher), c.plain) << c.name;
        // Empty bytes are both a valid value and the result of a failure, so only the error
        // separates the two. A new cipher for each case keeps an earlier error from deciding the
        // outcome.
        EXPECT_EQ(cipher.GetLastError(), c.error) << c.name;
    }
}

TEST(ValueCipherTest, CompressedBlocksThatWouldExhaustMemoryAreRefused) {
    // 64 MiB of zeros inflate from about 64 KiB: more than any protected value.
    const QByteArray bomb = qCompress(QByteArray(64 * 1024 * 1024, '\0'), 9);
    // Shows that the block itself is small, so its refusal must come from the inflated size and
    // not from the length of the input.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    // The same stream with a small stated length: it must not inflate past it.
    QByteArray understated = qCompress(QByteArray(1024 * 1024, '\0'), 9);
    // Overwrites the length prefix, leaving the zlib stream alone: 16 bytes are stated where
    // 1048576 come out. The next block does the reverse and states almost 4 GiB for three bytes.
    qToBigEndian<quint32>(16, understated.data());
    QByteArray huge = qCompress(QByteArray("abc"), 9);
    qToBigEndian<quint32>(0xFFFFFFFFu, huge.data());
    for (const QByteArray& payload : {bomb, understated, huge, QByteArray("\0\0", 2)}) {
        CValueCipher cipher(kKey);
        EXPECT_EQ(cipher.DecryptBytes(Seal(kKey, 0x01, "R" + payload)), QByteArray());
        EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorIntegrity) << payload.size();
    }
}

TEST(ValueCipherTest, WrongKeyWithoutIntegrityGivesOtherBytesOrAFailure) {
    CValueCipher writer(kKey);
    writer.SetProtectionMode(CValueCipher::ProtectNone);
    writer.SetCompressionMode(CValueCipher::CompressNever);
    // Inverting the key changes each key byte by FF, so each payload byte is read inverted: "s",
    // 73, becomes 8C. The length stays at six, and with no check in the flags nothing reports an
    // error.
    CValueCipher reader(~kKey);
    const QByteArray read = reader.DecryptBytes(writer.EncryptBytes("secret"));
    EXPECT_EQ(read.size(), 6);
    EXPECT_NE(read, QByteArray("secret"));
    EXPECT_EQ(reader.GetLastError(), CValueCipher::ErrorNone);

    // Compressed and unprotected: the wrong key garbles the block, which is refused.
    writer.SetCompressionMode(CValueCipher::CompressAlways);
    // The inverted key also hits the length prefix: 00 00 00 06 is read as FF FF FF F9.
    EXPECT_EQ(reader.DecryptBytes(writer.EncryptBytes("secret")), QByteArray());
    EXPECT_EQ(reader.GetLastError(), CValueCipher::ErrorIntegrity);
}

TEST(ValueCipherTest, GarbageNeverCrashesAndNeverPassesAsAValue) {
    // Random input of every small length, half of it with the right version byte:
    // a non-empty result is only ever given with error 0.
    quint32 state = 12345;
    // A private generator with a fixed start gives the same inputs on each run, unlike qrand(),
    // which the cipher's constructor seeds from the clock. The shift takes higher bits because the
    // low ones repeat quickly.
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<char>(state >> 16);
    };
    CValueCipher cipher(kKey);
    for (int round = 0; round < 4000; ++round) {
        QByteArray input;
        for (int i = 0, size = round % 64; i < size; ++i) {
            input += next();
        }
        // The length is 0 whenever the round is a multiple of 64, and there is then no first byte
        // to set.
        if (round % 2 == 0 && !input.isEmpty()) {
            input[0] = 0x03;
        }
        // Random bytes can legitimately read as a value, for instance when the low three flag bits
        // are clear and nothing is checked. An empty result is accepted with or without an error.
        if (!cipher.DecryptBytes(input).isEmpty()) {
            EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone);
        }
        if (!cipher.DecryptText(QString::fromLatin1(input.toHex())).isEmpty()) {
            EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone);
        }
    }
}

TEST(ValueCipherTest, WarningsNameTheFailure) {
    CValueCipher cipher(kKey);
    sxtest::MessageCapture capture;
    cipher.DecryptBytes(QByteArray("\x02\x00\x00", 3));
    cipher.DecryptBytes(Seal(kKey, 0x02, "R" + BigEndian16(0) + "x"));  // integrity: silent
    // Comparing the whole list also proves that the second call logged nothing.
    EXPECT_EQ(capture.Lines(), QStringList{"Invalid version or not a cyphertext."});
}

TEST(ValueCipherTest, TextFormReading) {
    CValueCipher cipher(kKey);
    // A lone first digit makes a byte by itself: "3" + "0000" is 03 00 00.
    const QString threeBytes = QString::fromLatin1(Seal(kKey, 0x00, "R").toHex()).mid(1);
    EXPECT_EQ(cipher.DecryptText(threeBytes), QString());
    EXPECT_EQ(cipher.GetLastError(), CValueCipher::ErrorNone);
    // Bytes that are not UTF-8 come back with replacement characters.
    const QString latin = cipher.DecryptText(
        QString::fromLatin1(Seal(kKey, 0x00, QByteArray("R\xE9t\xE9", 4)).toHex()));
    // E9 opens a three-byte UTF-8 sequence, but "t" cannot continue it and the second E9 ends the
    // input, so each becomes one replacement character.
    EXPECT_EQ(latin, QString("\uFFFDt\uFFFD"));
    EXPECT_EQ(cipher.DecryptText(QString()), QString());
}

TEST(ValueCipherTest, RoundTripUnderTheBuiltInKeys) {
    for (const QString& keyText : {GetSettingCipherKey(), GetLibraryCipherKey()}) {
        bool ok = false;
        // The keys are stored as hex text. The conversion fails on other characters or on more
        // than 64 bits, and the assertion then stops before a key of 0 is used.
        const quint64 key = keyText.toULongLong(&ok, 16);
        ASSERT_TRUE(ok);
        CValueCipher writer(key);
        // The writer gets its key through the constructor and the reader through SetKey(), so both
        // ways must lead to the same key.
        CValueCipher reader;
        reader.SetKey(key);
        for (const QString& plain :
             {QString(), QString("p@ss w\"ord"), QString::fromUtf8("密码")}) {
            EXPECT_EQ(reader.DecryptText(writer.EncryptText(plain)), plain);
            EXPECT_EQ(reader.GetLastError(), CValueCipher::ErrorNone);
        }
    }
}
