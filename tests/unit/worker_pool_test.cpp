#include "worker_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>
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
                taken[i] = ahead.collect(ticket).done();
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
        EXPECT_TRUE(ahead.collect(*it).done());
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
    EXPECT_TRUE(ahead.collect(first).done());
    EXPECT_FALSE(ahead.collect(second).taken);
    const auto late = ahead.queue([&] { ran += 100; });
    EXPECT_FALSE(ahead.collect(late).taken);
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
        const Worker_pool::Collected collected = pool.collect(job);
        EXPECT_FALSE(collected.done()) << threads;
        if (collected.taken) {
            EXPECT_EQ(collected.outcome.failed_task, 0u) << threads;
        }
    }
}

// Without a pool: the calls are made in order on the calling thread, and
// end at the first that runs out of memory.
TEST(WorkerPoolFailures, RunHereEndsAtTheFirstTaskThatRunsOutOfMemory) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::size_t> called;
    const Worker_pool::Outcome outcome = Worker_pool::run_here(10, [&](std::size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        called.push_back(i);
        if (i == 3 || i == 6) xalloc_die();
    });
    EXPECT_EQ(outcome.failed_task, 3u);
    EXPECT_EQ(called, (std::vector<std::size_t>{0, 1, 2, 3}));
    called.clear();
    EXPECT_TRUE(Worker_pool::run_here(3, [&](std::size_t i) { called.push_back(i); }).ok());
    EXPECT_EQ(called, (std::vector<std::size_t>{0, 1, 2}));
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
    EXPECT_TRUE(pool.collect(busy).done());
}

// Counts the calls of each task.
struct Calls {
    explicit Calls(std::size_t n) : each(n) {}
    std::vector<std::atomic<int>> each;
    bool once_each() const {
        for (const auto &c : each)
            if (c.load() != 1) return false;
        return true;
    }
};

// run, and start followed by wait, call every task exactly once and return
// (wait, for start) only when all calls have.
TEST(WorkerPoolShared, EveryTaskIsCalledOnce) {
    for (unsigned threads : {0u, 1u, 2u, 8u}) {
        Worker_pool pool(threads);
        EXPECT_EQ(threads < 2 ? 1u : threads, pool.size()) << threads;
        for (std::size_t n : {0u, 1u, 2u, 1000u}) {
            Calls by_run(n);
            EXPECT_TRUE(pool.run(n, [&](std::size_t i) { by_run.each[i]++; }).ok());
            EXPECT_TRUE(by_run.once_each()) << "run: threads " << threads << ", tasks " << n;

            Calls by_start(n);
            pool.start(n, [&](std::size_t i) { by_start.each[i]++; });
            EXPECT_TRUE(pool.wait().ok());
            EXPECT_TRUE(by_start.once_each()) << "start: threads " << threads << ", tasks " << n;
            EXPECT_TRUE(pool.wait().ok());  // nothing more to wait for
        }
    }
}

// Until N tasks have started, or PATIENCE has passed: true when they all
// have, so that the tasks it is called from ran at the same time.
bool meet(std::atomic<unsigned> &arrived, unsigned n, std::chrono::seconds patience = 20s) {
    arrived++;
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (arrived.load() < n) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

// A job of as many tasks as threads, each waiting for all the others, runs
// on every thread of the pool at once, the calling one included: in run(),
// and in the wait() after start().
TEST(WorkerPoolShared, TasksRunOnEveryThreadAtOnce) {
    for (unsigned threads : {2u, 8u}) {
        Worker_pool pool(threads);
        ASSERT_EQ(threads, pool.size());
        for (bool started : {false, true}) {
            std::atomic<unsigned> arrived{0}, met{0};
            std::mutex mutex;
            std::set<std::thread::id> ran_on;
            auto task = [&](std::size_t) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ran_on.insert(std::this_thread::get_id());
                }
                met += meet(arrived, threads);
            };
            if (started) {
                pool.start(threads, task);
                EXPECT_TRUE(pool.wait().ok());
            } else {
                EXPECT_TRUE(pool.run(threads, task).ok());
            }
            const char *how = started ? "start" : "run";
            EXPECT_EQ(threads, met.load()) << how << ", threads " << threads;
            EXPECT_EQ(threads, ran_on.size()) << how << ", threads " << threads;
            EXPECT_EQ(1u, ran_on.count(std::this_thread::get_id()))
                << how << ", threads " << threads;
        }
    }
}

// A job run or started while a started one is still running begins only
// once that one has ended.
TEST(WorkerPoolShared, NextJobWaitsForTheStartedOne) {
    for (bool second_started : {false, true}) {
        Worker_pool pool(4);
        std::atomic<bool> first_running{false}, release{false};
        std::atomic<int> first_done{0}, seen_early{0}, calls{0};
        pool.start(3, [&](std::size_t) {
            first_running = true;
            while (!release)
                std::this_thread::yield();
            first_done++;
        });
        // Lets the first job end a while after the second one was asked for.
        std::thread releaser([&] {
            while (!first_running)
                std::this_thread::yield();
            std::this_thread::sleep_for(50ms);
            release = true;
        });
        auto second = [&](std::size_t) {
            calls++;
            if (first_done != 3) seen_early++;
        };
        if (second_started) {
            pool.start(8, second);
            EXPECT_TRUE(pool.wait().ok());
        } else {
            EXPECT_TRUE(pool.run(8, second).ok());
        }
        releaser.join();
        EXPECT_EQ(8, calls.load()) << second_started;
        EXPECT_EQ(0, seen_early.load()) << second_started;
    }
}

#if defined(__SANITIZE_THREAD__)
constexpr bool thread_sanitizer = true;
#else
constexpr bool thread_sanitizer = false;
#endif

// The most threads a child of in_child_under_thread_limit may raise its own
// limit to.
constexpr rlim_t raised_thread_limit = 4096;

// Runs BODY in a child process whose user may run at most LIMIT threads
// until it raises its own limit (up to raised_thread_limit): BODY's result,
// 0 when all went as expected and 1 otherwise; 2 when the limit could not
// be set up (not root, or threads still start). As root the child becomes
// USER, whose threads are counted against the limit, so that tests run at
// the same time each need a user of their own.
template <typename Body>
int in_child_under_thread_limit(rlim_t limit, uid_t user, Body body) {
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        // Root is not held to the limit: it becomes a user that runs nothing else.
        const rlimit nproc{limit, raised_thread_limit};
        if (setrlimit(RLIMIT_NPROC, &nproc) != 0 ||
            (getuid() == 0 && (setgid(user) != 0 || setuid(user) != 0)))
            _exit(2);
        if (limit == 1) {
            try {
                std::thread([] {}).join();
                _exit(2);
            } catch (const std::system_error &) {
            }
        }
        // Whatever goes wrong ends the child here, not in the test runner.
        try {
            _exit(body());
        } catch (...) {
            _exit(1);
        }
    }
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// In a child held to LIMIT threads: 0 with the pool's size SIZE after a job
// and every task of each kind of job called once; 1 otherwise, 2 as
// in_child_under_thread_limit says.
int pool_under_thread_limit(rlim_t limit, unsigned size) {
    return in_child_under_thread_limit(limit, 2147483600, [size] {
        // The workers start with the first job.
        Worker_pool pool(8);
        Calls by_run(100), by_start(100);
        const bool ok = pool.run(100, [&](std::size_t i) { by_run.each[i]++; }).ok();
        if (pool.size() != size) return 1;
        pool.start(100, [&](std::size_t i) { by_start.each[i]++; });
        return ok && pool.wait().ok() && by_run.once_each() && by_start.once_each() ? 0 : 1;
    });
}

// Threads that cannot be started are left out: with none, the calling
// thread makes every call; with some, the pool is that much smaller.
TEST(WorkerPoolShared, ThreadsThatCannotStartAreLeftOut) {
    // A user is held to a limit of one thread by the one it runs.
    const int none = pool_under_thread_limit(1, 1);
    if (none == 2) GTEST_SKIP() << "the thread limit could not be set up";
    EXPECT_EQ(0, none);
    // Two threads more than the child's own. The thread sanitizer's own
    // threads count too, and how many it has is its business.
    if (getuid() == 0 && !thread_sanitizer) {
        EXPECT_EQ(0, pool_under_thread_limit(3, 3));
    }
}

// A failure to start threads passes: once the limit is raised, the next
// job of each kind starts the workers it wants and runs on every thread at
// once, the calling one included.
TEST(WorkerPoolShared, ThreadsAreTriedAgainWhenTheNextJobComes) {
    constexpr unsigned threads = 8;
    const int result = in_child_under_thread_limit(1, 2147483601, [] {
        Worker_pool pool(threads, 4);
        Calls first(100);
        if (!pool.run(100, [&](std::size_t i) { first.each[i]++; }).ok() || !first.once_each() ||
            pool.size() != 1)
            return 1;
        const auto alone = pool.queue([] {});
        if (pool.collect(alone).taken) return 1;  // no worker took it: none could start

        const rlimit raised{raised_thread_limit, raised_thread_limit};
        if (setrlimit(RLIMIT_NPROC, &raised) != 0) return 1;
        std::atomic<unsigned> arrived{0}, met{0};
        std::mutex mutex;
        std::set<std::thread::id> ran_on;
        const Worker_pool::Outcome outcome = pool.run(threads, [&](std::size_t) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ran_on.insert(std::this_thread::get_id());
            }
            // Without the workers the tasks run one after another.
            met += meet(arrived, threads, 2s);
        });
        if (!outcome.ok() || met != threads || ran_on.size() != threads || pool.size() != threads)
            return 1;
        // A queued job is now taken by a worker.
        std::atomic<bool> ran{false};
        const auto job = pool.queue([&] { ran = true; });
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (!ran && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        return pool.collect(job).done() ? 0 : 1;
    });
    if (result == 2) GTEST_SKIP() << "the thread limit could not be set up";
    EXPECT_EQ(0, result);
}

}  // namespace
}  // namespace vek
