// Runs a blocking piece of work (file commands, re-index requests) on a thread of
// its own while a modal, indeterminate progress dialog keeps the window painting
// and takes its input. The thread's end closes the dialog through a queued call,
// so the close takes effect inside the dialog's loop even when the work ends
// before the dialog shows. Called on the main thread; returns once the work ended.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class CProgressWork {
public:
    static void Run(QWidget* parent, const QString& label, const std::function<void()>& work);
};
