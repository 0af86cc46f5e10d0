// Fixture of the window tests over test volumes of indexes (FrontVolumesTest):
// a free port of its own for the window's programming interface, the test
// language pack and the index-service stand-in (WindowTestSetup.h). Test thread.
#pragma once

#include "FrontVolumes.h"

namespace sxtest {

class WindowVolumesTest : public FrontVolumesTest {
protected:
    void SetUp() override;
};

}  // namespace sxtest
