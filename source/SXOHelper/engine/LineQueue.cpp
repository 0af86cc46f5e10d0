// Hands out a recognition run's lines by network width; see LineQueue.h.
#include "LineQueue.h"

// Groups line indices by network width, each group stored backwards so that next can pop the
// lowest index cheaply from the end, while moveWorker picks a new group once a worker's own is
// used up.
LineQueue::LineQueue(const std::vector<int>& widths) {
    for (int i = int(widths.size()) - 1; i >= 0; --i) {
        m_pending[widths[size_t(i)]].push_back(i);
    }
}

std::map<int, std::vector<int>>::iterator LineQueue::moveWorker(int width) {
    if (width > 0 && m_workers[width] > 0) {
        --m_workers[width];
    }
    auto best = m_pending.end();
    double bestShare = 0.0;
    for (auto group = m_pending.begin(); group != m_pending.end(); ++group) {
        const double columns = double(group->first) * double(group->second.size());
        // The +1 counts the worker about to join: ten lines of 320 with one worker give 3200 / 2 =
        // 1600, so four lines of 640 with none, 2560, win.
        const double share = columns / double(m_workers[group->first] + 1);
        if (share > bestShare) {
            best = group;
            bestShare = share;
        }
    }
    if (best != m_pending.end()) {
        ++m_workers[best->first];
    }
    return best;
}

int LineQueue::next(int width) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto group = m_pending.find(width);
    if (group == m_pending.end()) {
        group = moveWorker(width);
        if (group == m_pending.end()) {
            return -1;
        }
    }
    const int line = group->second.back();
    group->second.pop_back();
    if (group->second.empty()) {
        m_pending.erase(group);
    }
    return line;
}
