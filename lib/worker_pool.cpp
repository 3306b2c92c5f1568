/*
 * Shares the numbered tasks of one job among threads through a counter guarded by a mutex.
 * begin_job publishes the task and raises the generation; each worker that sees a new generation
 * takes numbers until none is left and lowers the busy count, and end_job waits for zero. run also
 * takes tasks on the calling thread, while start leaves them to the workers until wait.
 */
#include "worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>

namespace vek {

void block_asynchronous_signals() {
    sigset_t set;
    sigfillset(&set);
    // A fault raised while its signal is blocked would kill the process without running a handler.
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigdelset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Worker_pool::Worker_pool(unsigned threads) {
    // A thread that cannot be started (the system library is out of memory
    // or of threads) leaves its share to the others: the pool is smaller.
    for (unsigned i = 1; i < threads; i++) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break;
        }
    }
}

Worker_pool::~Worker_pool() {
    {
        // Set under the mutex, or a worker about to sleep could miss the wake-up and never be
        // joined.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    job_started_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void Worker_pool::take_tasks(const std::function<void(std::size_t)> &task, std::size_t n) {
    for (;;) {
        std::size_t i;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (next_ >= n) return;
            i = next_++;
        }
        task(i);
    }
}

void Worker_pool::work() {
    block_asynchronous_signals();
    std::uint64_t seen = 0;
    for (;;) {
        const std::function<void(std::size_t)> *task;
        std::size_t n;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing generations keeps a worker from joining the same job twice, and lets one
            // that was late to sleep still notice a new job.
            job_started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            task = task_;
            n = n_;
        }
        take_tasks(*task, n);
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) job_done_.notify_one();
    }
}

void Worker_pool::begin_job(const std::function<void(std::size_t)> *task, std::size_t n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = task;
        n_ = n;
        next_ = 0;
        // Counts every worker, even one that will find no task left, so none still uses the task
        // once end_job returns.
        busy_ = static_cast<unsigned>(workers_.size());
        generation_++;
    }
    job_started_.notify_all();
}

void Worker_pool::end_job() {
    std::unique_lock<std::mutex> lock(mutex_);
    job_done_.wait(lock, [&] { return busy_ == 0; });
    task_ = nullptr;
}

void Worker_pool::start(std::size_t n, std::function<void(std::size_t)> task) {
    wait();
    if (workers_.empty()) {
        for (std::size_t i = 0; i < n; i++)
            task(i);
        return;
    }
    // The workers read the task only once begin_job has published it.
    started_task_ = std::move(task);
    started_ = true;
    begin_job(&started_task_, n);
}

void Worker_pool::wait() {
    if (!started_) return;
    started_ = false;
    end_job();
    // Frees what the task captured, now that no worker can call it.
    started_task_ = nullptr;
}

void Worker_pool::run(std::size_t n, const std::function<void(std::size_t)> &task) {
    // A job begun by start still uses the shared counter and task pointer, which begin_job
    // overwrites.
    wait();
    if (n == 0) return;
    if (workers_.empty() || n == 1) {
        for (std::size_t i = 0; i < n; i++)
            task(i);
        return;
    }
    begin_job(&task, n);
    take_tasks(task, n);
    end_job();
}

unsigned usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace vek
