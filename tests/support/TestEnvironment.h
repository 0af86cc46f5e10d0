// Per-process test environment: every test program starts in a fresh data root
// below the build folder (XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point
// into it), with a QCoreApplication for event loops. Also small waiting helpers:
// tests wait on conditions with deadlines, never with fixed sleeps.
#pragma once

#include <QString>
#include <functional>

namespace sxtest {

// The folder this test process owns; removed when the process ends normally.
QString TestRoot();

// A new empty folder below TestRoot().
QString MakeTempDir(const QString& name);

// Runs the event loop until pred() is true or timeoutMs passes; returns pred().
// The default bound is generous: it only costs time when the test fails, and a
// loaded machine (parallel tests, other builds) can be slow to get there.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 60000);

// Writes bytes to a file, creating missing folders; returns false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

}  // namespace sxtest
