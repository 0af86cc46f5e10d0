// Reading the programming interface's request values as JSON delivers them: numbers
// as doubles, decimal text for exact 64-bit values, saturation instead of wrapping.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <cmath>
#include <limits>

#include "front/SdkRequest.h"

namespace {

// Feeds request maps to the Sdk readers and compares the values they return. One table sends each
// QVariant through SdkInt64, SdkInt and SdkFileId under the same key, so a row states how one
// input lands in three integer types. A second test calls the named readers, which add their own
// defaults and limits. The tests share no state and can run in any order.
constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();
constexpr int kMax32 = std::numeric_limits<int>::max();
constexpr int kMin32 = std::numeric_limits<int>::min();

struct Case {
    QVariant value;  // invalid: the key is missing
    qint64 int64;
    int int32;
    quint64 fileId;
};

TEST(SdkRequest, NumbersAndDecimalTextAreReadWithoutWrapping) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its row passes only if text is
    // parsed as an integer. Text beyond the qint64 range reads as 0, while a double such as 1e300
    // saturates.
    const Case cases[] = {
        {QVariant(), 0, 0, 0},
        {QVariant(300.0), 300, 300, 300},
        {QVariant("300"), 300, 300, 300},
        {QVariant(" 42 "), 42, 42, 42},
        {QVariant("abc"), 0, 0, 0},
        {QVariant("3.5"), 0, 0, 0},
        {QVariant(3.9), 3, 3, 3},
        {QVariant(-5.0), -5, -5, 0},
        {QVariant(true), 0, 0, 0},
        {QVariant(4102444800.0), 4102444800, kMax32, 4102444800},
        {QVariant("4102444800"), 4102444800, kMax32, 4102444800},
        {QVariant(-1e300), kMin64, kMin32, 0},
        {QVariant(1e300), kMax64, kMax32, std::numeric_limits<quint64>::max()},
        {QVariant(std::nan("")), 0, 0, 0},
        {QVariant("18446744073709551615"), 0, 0, std::numeric_limits<quint64>::max()},
        {QVariant("9007199254740993"), 9007199254740993, kMax32, 9007199254740993u},
        {QVariant(QVariantList{1}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        QVariantMap input;
        // An invalid value is not inserted, so the first row covers an absent key.
        if (c.value.isValid()) {
            input.insert("k", c.value);
        }
        const std::string context = c.value.toString().toStdString();
        EXPECT_EQ(SdkInt64(input, "k"), c.int64) << context;
        EXPECT_EQ(SdkInt(input, "k"), c.int32) << context;
        EXPECT_EQ(SdkFileId(input, "k"), c.fileId) << context;
    }
}

TEST(SdkRequest, DefaultsAndClampsApplyToWhatWasRead) {
    EXPECT_EQ(SdkFilterDir({}), "/");
    EXPECT_EQ(SdkFilterDir({{"filterDir", "/home"}}), "/home");
    // Text that is present but empty counts as no filter.
    EXPECT_EQ(SdkFilterExt({{"filterExt", ""}}), "*");
    EXPECT_EQ(SdkUpperDate({}), kSdkNoUpperDate);
    EXPECT_EQ(SdkUpperDate({{"lastModifyEnd", "-7"}}), -7);
    // 5e9 comes down to 300 and -1e12 up to 0.
    EXPECT_EQ(SdkPageLimit({{"limit", 5e9}}), 300);
    EXPECT_EQ(SdkPageOffset({{"offset", -1e12}}), 0);
    EXPECT_EQ(SdkFragmentLimit({{"limit", "0"}}), 1);
    EXPECT_EQ(SdkFragmentLimit({{"limit", 4}}), 4);
    EXPECT_EQ(SdkText({{"pattern", 12}}, "pattern"), "12");
}

}  // namespace
