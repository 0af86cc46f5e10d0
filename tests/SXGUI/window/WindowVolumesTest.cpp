// Fixture of the window tests over test volumes (see WindowVolumesTest.h).
#include "WindowVolumesTest.h"

#include <gtest/gtest.h>

#include "WindowTestSetup.h"

namespace sxtest {

void WindowVolumesTest::SetUp() {
    UseFreeHttpPort();
    FrontVolumesTest::SetUp();
    ASSERT_TRUE(UseTestLanguagePack());
    ASSERT_TRUE(InstallServiceStandIn());
}

}  // namespace sxtest
