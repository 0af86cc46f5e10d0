// Runs a side pane's heavy load step on a worker thread behind a spinner laid over
// the pane, while the user-interface thread keeps serving events in a local loop
// (so the pane can be stopped, and the window repaints, meanwhile). The task must
// own or share everything it touches: the pane may be deleted while it runs.
// User-interface thread.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// Returns once the task has ended; false when the pane was deleted meanwhile (the
// caller then touches nothing of it). text, when not empty, is shown under the
// spinner's ring; disablePane disables the pane while the spinner turns.
bool RunPaneTask(QWidget* pane, std::function<void()> task, const QString& text, bool disablePane);
