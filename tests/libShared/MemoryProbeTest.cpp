// Memory figures and their fall-backs.
#include "system/MemoryProbe.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryProbe, RulesOverMeminfoTexts) {
    struct Case {
        const char* meminfo;
        qint64 available;
        qint64 used;
    };
    const Case cases[] = {
        {"MemTotal: 8000000 kB\nMemFree: 1 kB\nMemAvailable: 3000000 kB\n", 3000000LL * 1024,
         5000000LL * 1024},
        // A small machine counts its available memory too.
        {"MemTotal:  1048576 kB\nMemAvailable:  500 kB\n", 500 * 1024, (1048576LL - 500) * 1024},
        // Available not below total.
        {"MemTotal: 1048577 kB\nMemAvailable: 1048577 kB\n", 1048577LL * 1024, kUnknownMemory},
        // No MemAvailable line: unknown, and the whole total is used.
        {"MemTotal: 4000000 kB\n", kUnknownMemory, 4000000LL * 1024},
        {"", kUnknownMemory, kUnknownMemory},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AvailableMemoryFrom(c.meminfo), c.available) << c.meminfo;
        EXPECT_EQ(UsedMemoryFrom(c.meminfo), c.used) << c.meminfo;
    }
}

TEST(MemoryProbe, ReadsThisMachine) {
    EXPECT_GT(GetAvailableMemory(), 0);
    EXPECT_GT(GetUsedMemory(), 0);
    EXPECT_TRUE(GrantFullAccess("/nonexistent/path"));
}

}  // namespace
