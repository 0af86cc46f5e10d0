// Child processes for tests whose behaviour crosses a process boundary: the test
// program starts itself again, running one named test with extra environment
// variables. That test reads its orders from the environment and skips itself
// when run without them (as CTest does).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace sxtest {

// Starts this test program running only the test "Suite.Name", with env added
// to the current environment. Output goes to this process's output.
std::unique_ptr<QProcess> StartSelf(const QString& test, const QProcessEnvironment& env);

// Waits up to timeoutMs for the child to end; true when it ended normally with 0.
bool FinishedWell(QProcess& child, int timeoutMs = 60000);

}  // namespace sxtest
