// Runs a task on a worker thread while a spinner turns over a widget (which it
// disables), the caller's thread serving its events in a local loop meanwhile.
// User-interface thread.
#pragma once

#include <functional>

class QWidget;

// Returns once task has ended; the spinner shows text textId.
void WaitBehindSpinner(QWidget* over, int textId, const std::function<void()>& task);
