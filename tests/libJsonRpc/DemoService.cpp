// The demo service's one non-trivial slot; see DemoService.h.
#include "DemoService.h"

#include "TestEnvironment.h"

namespace sxtest {

bool CDemoService::waitForRelease() {
    releaseWait = false;
    ++waits;
    return WaitUntil([this] { return releaseWait; }, 10000);
}

}  // namespace sxtest
