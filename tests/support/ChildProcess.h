// Child processes for tests whose behaviour crosses a process boundary: the test
// program starts itself again, running one named test with extra environment
// variables. That test reads its orders from the environment and skips itself
// when run without them (as CTest does).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

#include <gtest/gtest.h>

namespace sxtest {

// Starts this test program running only the test "Suite.Name", with env added
// to the current environment. Output goes to this process's output.
std::unique_ptr<QProcess> StartSelf(const QString& test, const QProcessEnvironment& env);

// Waits up to timeoutMs for the child to end; true when it ended normally with 0.
bool FinishedWell(QProcess& child, int timeoutMs = 60000);

// For a test that sets up process-wide state read once (environment seams,
// singletons, counters): when this program runs other tests too, runs the current
// test alone in a copy of the program, records a failure when the copy failed,
// and returns true. Returns false (run here) when this process runs this test only.
bool RanInOwnProcess();

}  // namespace sxtest

// Put first in a test's body or its fixture's SetUp (the rest then does not run here).
// A fixture whose SetUp goes on after it checks IsSkipped() || HasFailure(): when
// the copy failed, the test counts as failed here, not as skipped.
#define SX_RUN_IN_OWN_PROCESS()                                   \
    if (::sxtest::RanInOwnProcess()) {                            \
        GTEST_SKIP() << "ran in a process of its own, see above"; \
    }
