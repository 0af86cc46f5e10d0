// Reading the programming interface's requests (see SdkRequest.h).
#include "SdkRequest.h"

#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// 2^63 and 2^64 as doubles: the first values beyond the 64-bit ranges.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Lists the numeric types by hand because QVariant would also convert other types, such as a
// boolean; those read as 0 here.
bool IsNumber(const QVariant& value) {
    switch (value.type()) {
        case QVariant::Double:
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
        case QVariant::ULongLong:
            return true;
        default:
            return false;
    }
}

// Casting a double outside the target's range is undefined behaviour, so NaN and both ends are
// handled before the cast. The cast cuts the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
qint64 Int64OfDouble(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    if (number >= kTwoTo63) {
        return std::numeric_limits<qint64>::max();
    }
    // The comparison is strict, unlike the upper one: -2^63 is itself a valid qint64, while 2^63
    // is one past the largest.
    if (number < -kTwoTo63) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(number);
}

}  // namespace

QString SdkText(const QVariantMap& input, const char* key) {
    return input.value(QString::fromLatin1(key)).toString();
}

qint64 SdkInt64(const QVariantMap& input, const char* key) {
    const QVariant value = input.value(QString::fromLatin1(key));
    // Text is parsed as an integer and never passes through a double, which would round digits
    // beyond 2^53.
    if (value.type() == QVariant::String) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    return IsNumber(value) ? Int64OfDouble(value.toDouble()) : 0;
}

int SdkInt(const QVariantMap& input, const char* key) {
    // The clamp works on 64 bits before the cast, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return static_cast<int>(qBound<qint64>(std::numeric_limits<int>::min(), SdkInt64(input, key),
                                           std::numeric_limits<int>::max()));
}

quint64 SdkFileId(const QVariantMap& input, const char* key) {
    const QVariant value = input.value(QString::fromLatin1(key));
    if (value.type() == QVariant::String) {
        bool ok = false;
        const quint64 number = value.toString().trimmed().toULongLong(&ok);
        return ok ? number : 0;
    }
    if (!IsNumber(value)) {
        return 0;
    }
    const double number = value.toDouble();
    // A negative double has no unsigned value and must not reach the cast; it reads as 0, like a
    // missing id.
    if (std::isnan(number) || number < 0) {
        return 0;
    }
    return number >= kTwoTo64 ? std::numeric_limits<quint64>::max() : static_cast<quint64>(number);
}

QString SdkFilterDir(const QVariantMap& input) {
    const QString dir = SdkText(input, "filterDir");
    return dir.isEmpty() ? QStringLiteral("/") : dir;
}

QString SdkFilterExt(const QVariantMap& input) {
    const QString exts = SdkText(input, "filterExt");
    return exts.isEmpty() ? QStringLiteral("*") : exts;
}

qint64 SdkUpperDate(const QVariantMap& input) {
    const qint64 end = SdkInt64(input, "lastModifyEnd");
    return end == 0 ? kSdkNoUpperDate : end;
}

int SdkPageLimit(const QVariantMap& input) {
    const int limit = SdkInt(input, "limit");
    // A missing limit reads as 0 and so gets the full page: 0 and 301 both give 300, while 50
    // stays 50.
    return limit < 1 || limit > kSdkMaxPageRows ? kSdkMaxPageRows : limit;
}

int SdkPageOffset(const QVariantMap& input) {
    return qMax(0, SdkInt(input, "offset"));
}

int SdkFragmentLimit(const QVariantMap& input) {
    return qMax(1, SdkInt(input, "limit"));
}
