// The recognition run's line queue: a worker keeps to its width, moves to the
// width with the most work per worker when its own runs out, and under
// concurrent workers every line is handed out exactly once.
#include <gtest/gtest.h>

#include "LineQueue.h"

#include <algorithm>
#include <future>
#include <vector>

namespace {

// One call of next: the width the worker holds and the line it must get.
struct Step {
    int width;
    int line;
};

void ExpectSteps(LineQueue& queue, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(queue.next(steps[i].width), steps[i].line) << "step " << i;
    }
}

}  // namespace

TEST(LineQueueTest, AWorkerKeepsToItsWidthInInputOrder) {
    LineQueue queue({320, 640, 320, 640, 320});
    ExpectSteps(queue, {{320, 0}, {320, 2}, {640, 1}, {320, 4}, {640, 3}, {640, -1}, {0, -1}});
}

TEST(LineQueueTest, WorkersSpreadOverTheWidthsByTheirWork) {
    // 800 columns x 4 lines against 320 x 2: the first two workers go to 800;
    // the third finds more columns per worker at 320 (640) than at 800, where
    // two lines are left for three workers (1600 / 3); the fourth joins 800.
    // A worker whose width has run out (320 after line 5) moves on.
    LineQueue queue({800, 800, 800, 800, 320, 320});
    ExpectSteps(queue, {{0, 0}, {0, 1}, {0, 4}, {0, 2}, {320, 5}, {320, 3}, {800, -1}});
}

TEST(LineQueueTest, ConcurrentWorkersTakeEveryLineOnce) {
    std::vector<int> widths;
    for (int i = 0; i < 400; ++i) {
        widths.push_back(320 + 64 * (i % 7));
    }
    LineQueue queue(widths);
    const auto worker = [&queue, &widths]() {
        std::vector<int> taken;
        int width = 0;
        for (int line = queue.next(width); line >= 0; line = queue.next(width)) {
            taken.push_back(line);
            width = widths[size_t(line)];
        }
        return taken;
    };
    std::vector<std::future<std::vector<int>>> workers;
    for (int i = 0; i < 6; ++i) {
        workers.push_back(std::async(std::launch::async, worker));
    }
    std::vector<int> all;
    for (auto& w : workers) {
        const std::vector<int> taken = w.get();
        all.insert(all.end(), taken.begin(), taken.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<int> expected(widths.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        expected[i] = int(i);
    }
    EXPECT_EQ(all, expected);
}
