// The index manager's request thread; see RequestWorker.h.
#include "host/RequestWorker.h"

#include <exception>

#include "log/Logger.h"

// Jobs pass through a mutex-guarded queue to one thread: Post appends and wakes it, and Run takes
// the front job and calls it with the mutex released. Stop clears m_bRunning, which makes Run
// return and later posts fail, then joins. Destruction goes through Stop, so the thread has ended
// before the members it uses are destroyed.
CRequestWorker::~CRequestWorker() {
    Stop();
}

void CRequestWorker::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bRunning || m_thread.joinable()) {
        return;
    }
    m_bRunning = true;
    m_thread = std::thread([this] { Run(); });
}

bool CRequestWorker::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bRunning) {
            return false;
        }
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void CRequestWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunning = false;
        m_jobs.clear();
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CRequestWorker::IsIdle() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.empty() && !m_bBusy;
}

void CRequestWorker::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_bRunning || !m_jobs.empty(); });
        if (!m_bRunning) {
            return;
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set before the mutex is released, so IsIdle cannot report idle between the job leaving
        // the queue and its end.
        m_bBusy = true;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            WriteLog(
                LOG_ALL, "RequestWorker", __LINE__,
                QStringLiteral("A request failed: %1").arg(QString::fromLocal8Bit(error.what())));
        }
        lock.lock();
        m_bBusy = false;
    }
}
