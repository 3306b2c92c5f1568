#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "xalloc_die.h"

namespace vek {
namespace {

using namespace std::chrono_literals;

// Jobs queued and collected as a listing does: a batch queued, then the
// newest collected, and so on. A collected job has run exactly once when
// collect says a worker took it, and never otherwise; no more jobs are
// held than the bound allows.
TEST(WorkerPoolQueue, CollectedJobsRanOnceAndUntakenOnesNever) {
    for (unsigned workers : {0u, 1u, 3u, 8u}) {
        constexpr std::size_t n = 400;
        constexpr std::size_t max_taken = 5;
        std::vector<std::atomic<int>> runs(n);
        std::atomic<int> held{0}, most_held{0};
        Worker_pool ahead(workers + 1, max_taken);
        std::vector<std::pair<std::size_t, Worker_pool::Ticket>> stack;
        std::vector<int> taken(n, -1);
        std::size_t next = 0;
        while (next < n || !stack.empty()) {
            for (int k = 0; k < 7 && next < n; k++, next++) {
                const std::size_t i = next;
                stack.emplace_back(i, ahead.queue([&, i] {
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
TEST(WorkerPoolQueue, NewestJobIsTakenFirst) {
    Worker_pool ahead(2, 100);
    std::atomic<bool> started{false}, release{false};
    std::mutex m;
    std::vector<int> order;
    std::vector<Worker_pool::Ticket> tickets;
    tickets.push_back(ahead.queue([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
    }));
    while (!started)
        std::this_thread::yield();
    for (int i = 1; i <= 5; i++)
        tickets.push_back(ahead.queue([&, i] {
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
TEST(WorkerPoolQueue, StopEndsTheRunningJobAndTakesNoMore) {
    Worker_pool ahead(2, 10);
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    const auto first = ahead.queue([&] {
        started = true;
        std::this_thread::sleep_for(20ms);
        ran++;
    });
    while (!started)
        std::this_thread::yield();
    const auto second = ahead.queue([&] { ran += 10; });
    ahead.stop();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(ahead.collect(first));
    EXPECT_FALSE(ahead.collect(second));
    const auto late = ahead.queue([&] { ran += 100; });
    EXPECT_FALSE(ahead.collect(late));
    EXPECT_EQ(ran.load(), 1);
}

// A job that runs out of memory ends there, on whatever thread runs it:
// a shared job names its lowest failed task, the tasks before it having run
// to their end; a queued one is not collected as done.
TEST(WorkerPoolFailures, AJobThatRunsOutOfMemoryIsAValue) {
    for (unsigned threads : {1u, 2u, 8u}) {
        Worker_pool pool(threads, 4);
        constexpr std::size_t n = 200;
        std::vector<std::atomic<int>> ended(n);
        const Worker_pool::Outcome outcome = pool.run(n, [&](std::size_t i) {
            if (i == 77 || i == 150) xalloc_die();
            ended[i]++;
        });
        EXPECT_EQ(outcome.failed_task, 77u) << threads;
        for (std::size_t i = 0; i < 77; i++)
            EXPECT_EQ(ended[i].load(), 1) << threads << " " << i;

        EXPECT_EQ(pool.run(1, [](std::size_t) { xalloc_die(); }).failed_task, 0u) << threads;
        pool.start(3, [](std::size_t i) {
            if (i == 2) throw std::bad_alloc();  // as operator new does
        });
        EXPECT_EQ(pool.wait().failed_task, 2u) << threads;
        EXPECT_TRUE(pool.run(5, [](std::size_t) {}).ok()) << threads;

        const auto job = pool.queue([] { xalloc_die(); });
        EXPECT_FALSE(pool.collect(job)) << threads;
    }
}

// A shared job goes on while a worker is busy with a queued job: the other
// threads, the owner among them, take its tasks.
TEST(WorkerPoolQueue, SharedJobsDoNotWaitForABusyWorker) {
    Worker_pool pool(3, 4);
    std::atomic<bool> started{false}, release{false};
    const auto busy = pool.queue([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!started)
        std::this_thread::yield();
    std::atomic<int> ran{0};
    EXPECT_TRUE(pool.run(64, [&](std::size_t) { ran++; }).ok());
    EXPECT_EQ(ran.load(), 64);
    release = true;
    EXPECT_TRUE(pool.collect(busy));
}

}  // namespace
}  // namespace vek
