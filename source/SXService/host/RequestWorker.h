// One thread that runs the index manager's requests (syncs by folder, updates of
// file lists) one after another in the order they came. The threads that ask (the
// main thread for the JSON-RPC service, the index manager's thread for the change
// watcher) thus never wait for the enumerator, the settings store or room in the
// indexer's queues.
//
// Threads: Start and Stop on the main thread; Post from any thread; the jobs run on
// the worker's own thread, which Start makes with the starter's (normal) priority,
// so enumerations the jobs start run at normal priority too. An exception that
// leaves a job is logged and the next job runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CRequestWorker {
public:
    CRequestWorker() = default;
    ~CRequestWorker();
    CRequestWorker(const CRequestWorker&) = delete;
    CRequestWorker& operator=(const CRequestWorker&) = delete;

    void Start();
    // Queues a job; false (job dropped) when the worker is not running.
    bool Post(std::function<void()> job);
    // Drops the jobs still waiting, lets the running one finish and joins the
    // thread. A job must end promptly once its owner is stopping.
    void Stop();
    // True when no job is waiting or running.
    bool IsIdle();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;  // under m_mutex
    bool m_bRunning = false;                   // under m_mutex
    bool m_bBusy = false;                      // under m_mutex
    std::thread m_thread;
};
