// Runs one task (a callable without arguments) on a thread of its own and lets the
// creator choose how to wait: not at all, blocked, in a nested event loop that keeps
// its thread serving events, or later through Wait().
//
// The object lives on the creator's thread. Everything that follows the end of the
// task (clearing the running flag, leaving a loop, emitting done(), deleting the
// thread object and, for DeleteWhenDone, the worker) runs there too, through queued
// delivery of QThread::finished. So a wait can never miss the end of its task: the
// end is an event that the waiting loop handles, also when the thread finished
// before the wait began. An exception that leaves the task is caught and logged.
//
// Type: who deletes the worker.
//   OwnedByCreator (0): the creator, normally through Wait().
//   DeleteWhenDone (1): the worker itself, later (deleteLater) once done() went out;
//                       the creator keeps no pointer to it.
// Schedule: what the constructor does / what happens when the task's thread ends.
//   StartOnly (0):       start the thread and return / nothing more.
//   BlockUntilDone (1):  start the thread and block (no event loop) until the task
//                        returned / the task's end releases the constructor.
//   WaitInLocalLoop (2): start the thread from inside a local QEventLoop and run it
//                        until the thread has finished / leave that loop.
//   WaitLater (3):       set running (OwnedByCreator only), start and return /
//                        clear running and leave the worker's own loop.
// Any other type creates no thread, runs nothing and never emits done().
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <exception>
#include <future>
#include <type_traits>
#include <utility>

class CWorkerThread : public QObject {
    Q_OBJECT

public:
    enum Type { OwnedByCreator = 0, DeleteWhenDone = 1 };
    enum Schedule { StartOnly = 0, BlockUntilDone = 1, WaitInLocalLoop = 2, WaitLater = 3 };

    template <class Task>
    CWorkerThread(Type type, Schedule schedule, Task&& task) : QObject(nullptr), m_type(type) {
        if (type != OwnedByCreator && type != DeleteWhenDone) {
            return;
        }
        // Shared state that outlives whichever side lets go of it last.
        std::promise<void> taskEnded;
        std::future<void> taskEndedFuture = taskEnded.get_future();
        QThread* thread = QThread::create([work = std::decay_t<Task>(std::forward<Task>(task)),
                                           ended = std::move(taskEnded)]() mutable {
            try {
                work();
            } catch (const std::exception& error) {
                LogTaskException(error.what());
            } catch (...) {
                LogTaskException(nullptr);
            }
            ended.set_value();
        });
        Launch(thread, schedule, taskEndedFuture);
    }

    ~CWorkerThread() override = default;

    // For OwnedByCreator with WaitLater: runs the worker's loop until the task's
    // thread has finished (returns at once when it already has), then deletes the
    // worker later. Called on the creator's thread.
    void Wait();

signals:
    // Emitted on the creator's thread after the task's thread has finished.
    void done();

private:
    void Launch(QThread* thread, Schedule schedule, const std::future<void>& taskEnded);
    void OnThreadFinished(Schedule schedule);
    static void LogTaskException(const char* what);

    Type m_type;
    QThread* m_thread = nullptr;        // null once the thread has finished
    bool m_running = false;             // WaitLater task not finished yet
    QEventLoop m_loop;                  // run by Wait()
    QEventLoop* m_localLoop = nullptr;  // the constructor's loop while it runs
};
