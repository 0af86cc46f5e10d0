// The lines of one recognition run, handed out to the worker threads so that a
// worker keeps to the network width it holds: a network of another width means
// a lease from the shared pool, and a width the pool lacks means a load (about as
// long as reading a line) and more memory. A worker whose width has run out
// moves to the width with the most columns left per worker already on it, so
// the workers spread over the widths in proportion to their work and a page
// needs about the same networks as the page before.
// Thread-safe; every line is handed out exactly once.
#pragma once

#include <map>
#include <mutex>
#include <vector>

class LineQueue {
public:
    // widths[i]: the network width line i is read at.
    explicit LineQueue(const std::vector<int>& widths);
    // The next line for a worker holding a network of `width` (0 when it holds
    // none), in input order within a width; -1 when every line is handed out.
    int next(int width);

private:
    // The width a worker leaving `width` moves to; the end when none is left.
    std::map<int, std::vector<int>>::iterator moveWorker(int width);

    std::mutex m_mutex;
    std::map<int, std::vector<int>> m_pending;  // per width, last line first
    std::map<int, int> m_workers;               // workers on each width
};
