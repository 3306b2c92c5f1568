#include "work_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {
namespace {

using namespace std::chrono_literals;

// Jobs offered and collected as a listing does: a batch offered, then the
// newest collected, and so on. A collected job has run exactly once when
// collect says a worker took it, and never otherwise; no more jobs are
// held than the bound allows.
TEST(WorkAhead, CollectedJobsRanOnceAndUntakenOnesNever) {
    for (unsigned workers : {0u, 1u, 3u, 8u}) {
        constexpr std::size_t n = 400;
        constexpr std::size_t max_taken = 5;
        std::vector<std::atomic<int>> runs(n);
        std::atomic<int> held{0}, most_held{0};
        Work_ahead ahead(workers, max_taken);
        std::vector<std::pair<std::size_t, Work_ahead::Ticket>> stack;
        std::vector<int> taken(n, -1);
        std::size_t next = 0;
        while (next < n || !stack.empty()) {
            for (int k = 0; k < 7 && next < n; k++, next++) {
                const std::size_t i = next;
                stack.emplace_back(i, ahead.offer([&, i] {
                    const int h = ++held;
                    int m = most_held.load();
                    while (h > m && !most_held.compare_exchange_weak(m, h)) {
                    }
                    if (i % 5 == 0) std::this_thread::sleep_for(50us);
                    runs[i]++;
                }));
            }
            for (int k = 0; k < 3 && !stack.empty(); k++) {
                auto [i, ticket] = stack.back();
                stack.pop_back();
                taken[i] = ahead.collect(ticket);
                if (taken[i]) {
                    EXPECT_EQ(runs[i].load(), 1) << i;
                    held--;
                }
            }
        }
        ahead.stop();
        int ran = 0;
        for (std::size_t i = 0; i < n; i++) {
            EXPECT_EQ(runs[i].load(), taken[i]) << "workers " << workers << ", job " << i;
            ran += taken[i];
        }
        // A job may start while collect, having freed its place, has not
        // yet returned: one more than the bound.
        EXPECT_LE(most_held.load(), static_cast<int>(max_taken) + 1) << workers;
        if (workers == 0) {
            EXPECT_EQ(ran, 0);
        }
    }
}

// The workers take the newest job first.
TEST(WorkAhead, NewestJobIsTakenFirst) {
    Work_ahead ahead(1, 100);
    std::atomic<bool> started{false}, release{false};
    std::mutex m;
    std::vector<int> order;
    std::vector<Work_ahead::Ticket> tickets;
    tickets.push_back(ahead.offer([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
    }));
    while (!started)
        std::this_thread::yield();
    for (int i = 1; i <= 5; i++)
        tickets.push_back(ahead.offer([&, i] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(i);
        }));
    release = true;
    for (;;) {
        std::lock_guard<std::mutex> lock(m);
        if (order.size() == 5) break;
    }
    for (auto it = tickets.rbegin(); it != tickets.rend(); ++it)
        EXPECT_TRUE(ahead.collect(*it));
    EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
}

// Stopping lets the running job end and takes no other: what was taken is
// still collected, the rest is the caller's.
TEST(WorkAhead, StopEndsTheRunningJobAndTakesNoMore) {
    Work_ahead ahead(1, 10);
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    const auto first = ahead.offer([&] {
        started = true;
        std::this_thread::sleep_for(20ms);
        ran++;
    });
    while (!started)
        std::this_thread::yield();
    const auto second = ahead.offer([&] { ran += 10; });
    ahead.stop();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(ahead.collect(first));
    EXPECT_FALSE(ahead.collect(second));
    const auto late = ahead.offer([&] { ran += 100; });
    EXPECT_FALSE(ahead.collect(late));
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace vek
