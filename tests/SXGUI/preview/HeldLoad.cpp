// Steps inside a held load; see the header.
#include "HeldLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>

namespace sxtest {

namespace {

constexpr int kPollMs = 2;
constexpr qint64 kBoundMs = 60000;

}  // namespace

void WhileHeld(const std::shared_ptr<FakeTextSource>& source, std::function<void()> step) {
    // Cleared first: a flag left over from an earlier load would run the step before the new load
    // has reached the source.
    source->entered = false;
    source->Hold();
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // The lambda shares ownership of the clock and the source, since WhileHeld has returned long
    // before the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, source, step = std::move(step)] {
        const bool entered = source->entered;
        if (!entered && clock->elapsed() < kBoundMs) {
            return;
        }
        // Stopped before the step, which may serve events itself and would otherwise be entered
        // again.
        timer->stop();
        timer->deleteLater();
        if (entered) {
            step();
        }
        // Also reached when time ran out, or the held load would wait for ever.
        source->Release();
    });
    timer->start(kPollMs);
}

bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kBoundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        // processEvents() may leave deferred deletions pending, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace sxtest
