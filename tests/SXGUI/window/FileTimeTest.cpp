// The list's time text: local time in the fixed format, the epoch text for times
// at or before it, and no shared buffer between threads.
#include <gtest/gtest.h>

#include <QStringList>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "window/FileTime.h"

namespace {

class FileTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        m_hadTz = tz != nullptr;
        m_tz = tz ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        m_hadTz ? setenv("TZ", m_tz.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_tz;
};

TEST_F(FileTimeTest, FormatsLocalTimeAndTheEpochForTimesAtOrBeforeIt) {
    struct Case {
        qint64 seconds;
        const char* expected;
    };
    const Case kCases[] = {
        {1, "1970/01/01 00:00:01"},         {1700000000, "2023/11/14 22:13:20"},
        {951782400, "2000/02/29 00:00:00"}, {0, "1970/01/01 00:00:00"},
        {-1, "1970/01/01 00:00:00"},        {-86400 * 365, "1970/01/01 00:00:00"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FormatFileTime(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
    }
}

// The export formats on its own thread while the list formats on the UI thread:
// each call must see its own time, never the other thread's.
TEST_F(FileTimeTest, TwoThreadsEachGetTheirOwnTime) {
    bool otherThreadRight = true;
    std::thread other([&otherThreadRight] {
        for (int i = 0; i < 20000; ++i) {
            otherThreadRight &= FormatFileTime(951782400) == "2000/02/29 00:00:00";
        }
    });
    bool thisThreadRight = true;
    for (int i = 0; i < 20000; ++i) {
        thisThreadRight &= FormatFileTime(1700000000) == "2023/11/14 22:13:20";
    }
    other.join();
    EXPECT_TRUE(otherThreadRight);
    EXPECT_TRUE(thisThreadRight);
}

}  // namespace
