// Runs a step of a preview test while a held text source keeps a load waiting:
// the opening call blocks in its nested event loop, so the step runs from a timer
// inside that loop, then releases the source. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "PreviewTestSetup.h"

namespace sxtest {

// Holds source; once its GetFileText is entered, runs step and releases it (after
// a minute without an entry it releases anyway, and the step does not run).
void WhileHeld(const std::shared_ptr<FakeTextSource>& source, std::function<void()> step);

// Serves events, deferred deletions included, until done() or about a minute.
bool ServeUntil(const std::function<bool()>& done);

}  // namespace sxtest
