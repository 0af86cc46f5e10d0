// Result-code table and process singletons.
#include "core/ResultCode.h"
#include "core/Singleton.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pins the rows of the ResultCode table by position, then checks CSingleton through a class that
// counts its constructions. The counter is shared by both singleton tests: the first expects
// exactly one object, so it has to run before the one that releases it and makes another.
TEST(ResultCode, TableHasTheFixedRowsInOrder) {
    const std::vector<int> expectedCodes = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12};
    std::vector<int> codes;
    for (const auto& entry : ResultCode) {
        codes.push_back(entry.code);
    }
    EXPECT_EQ(codes, expectedCodes);
    EXPECT_STREQ(ResultCode[5].text, "Failed to extract some embedding objects");
    EXPECT_STREQ(ResultCode[4].text, "Too many text in this file.");
    // Codes 8 and 10 are skipped, so from here on position and code differ: row 8 holds code 9 and
    // row 10 code 12.
    EXPECT_STREQ(ResultCode[8].text, "The library does not exist.");
    EXPECT_EQ(std::string(ResultCode[9].text), "");
    EXPECT_EQ(std::string(ResultCode[10].text), "");
}

std::atomic<int> g_constructed{0};

class CCounted : public CSingleton<CCounted> {
public:
    CCounted() { ++g_constructed; }
    // Initialised before the constructor's body raises the counter: 0 for the first object, 1 for
    // the second.
    int m_serial = g_constructed;
};

TEST(Singleton, ConcurrentFirstCallsShareOneObject) {
    std::vector<std::thread> threads;
    std::vector<CCounted*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CCounted::Instance(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(g_constructed, 1);
    for (CCounted* instance : seen) {
        EXPECT_EQ(instance, seen[0]);
    }
}

TEST(Singleton, ReleaseThenInstanceMakesANewObject) {
    CCounted* first = CCounted::Instance();
    const int firstSerial = first->m_serial;
    first->Release();
    CCounted* second = CCounted::Instance();
    // Serials are compared because a new object may reuse the old address.
    EXPECT_NE(second->m_serial, firstSerial);
    EXPECT_EQ(CCounted::Instance(), second);
}

}  // namespace
