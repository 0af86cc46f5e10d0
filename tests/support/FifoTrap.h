// FIFOs put where a reader expects a regular file, and a bounded wait for a call
// that must not block on them: a plain open() of a FIFO without a writer waits
// for ever, so a call that regresses to it would hang the test instead of
// failing it. Thread of the test.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace sxtest {

// Makes a FIFO (mode 0600, no writer) at path, replacing a file already there.
bool MakeFifo(const QString& path);

// Runs call on a thread of its own and waits up to timeoutMs for it. When it has
// not returned by then, opens each of fifos for writing, so a reader blocked on
// one can go on, waits for the call to end and returns false.
bool ReturnsWithin(const std::function<void()>& call, const QStringList& fifos,
                   int timeoutMs = 10000);

}  // namespace sxtest
