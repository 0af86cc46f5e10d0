// Every test of this program sees the private desktop bus as its session bus, so
// no test reaches (or caches a failed connection to) the machine's own: the bus
// starts before the first test.
#include <gtest/gtest.h>

#include <cstdio>

#include "DesktopBus.h"

namespace {

class DesktopBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        QString why;
        if (!sxtest::StartPrivateSessionBus(&why)) {
            std::fprintf(stderr, "No private desktop bus: %s\n", qPrintable(why));
        }
    }
};

[[maybe_unused]] ::testing::Environment* const kBus =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

}  // namespace
