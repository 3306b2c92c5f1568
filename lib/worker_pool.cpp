#include "worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>

#include "xalloc_die.h"

namespace vek {

struct Worker_pool::Job {
    enum class State { queued, taken, done, failed, withdrawn };
    std::function<void()> run;
    std::atomic<State> state{State::queued};
    Job *prev = nullptr;  // the next older one in the queue
    Job *next = nullptr;
    Ticket self;  // keeps the job while it is queued
};

namespace {

// How long a thread that has nothing to do watches for something before it
// sleeps: waking a sleeping thread costs the waker more than a small job
// takes, so that a worker is usually awake when the next job comes.
constexpr auto spin_time = std::chrono::microseconds(100);

// Tells the processor that the thread is waiting in a loop.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until DONE() or until the spin time has passed (at once on one
// processor, where spinning only delays the thread awaited); DONE()'s
// answer.
template <typename Done>
bool spin_until(bool worth_spinning, Done done) {
    if (!worth_spinning) return done();
    const auto until = std::chrono::steady_clock::now() + spin_time;
    for (unsigned i = 1;; i++) {
        if (done()) return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
        relax();
    }
}

// Runs CALL, which may run out of memory: true when it ran to its end.
template <typename Call>
bool ran_to_end(Call call) {
    Allocation_failures_unwind unwind;
    try {
        call();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

}  // namespace

void block_asynchronous_signals() {
    sigset_t set;
    sigfillset(&set);
    // A fault raised while its signal is blocked would kill the process without running a handler.
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigdelset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

unsigned usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

Worker_pool::Worker_pool(unsigned threads, std::size_t most_taken, unsigned most_threads)
    : threads_(std::max(threads, 1u)),
      most_threads_(std::max(most_threads, threads_)),
      queue_width_(threads_),
      most_taken_(std::max<std::size_t>(most_taken, 1)),
      worth_spinning_(usable_processors() > 1) {
    workers_.reserve(most_threads_ - 1);
}

Worker_pool::~Worker_pool() {
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exiting_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void Worker_pool::start_workers(unsigned wanted) {
    if (stopped_) return;
    wanted = std::min(wanted, most_threads_ - 1);
    while (started() < wanted) {
        // The workers beyond the processors' share are for queries that
        // wait: they sleep as soon as they have nothing to do.
        const bool spins = started() + 1 < threads_;
        try {
            workers_.emplace_back([this, spins] { work(spins); });
            start_failed_ = false;
        } catch (const std::system_error &) {
            // Out of threads for now (the user's limit, the system's): this
            // job makes do with those there are, the next one tries again.
            start_failed_ = true;
            return;
        }
    }
}

bool Worker_pool::has_work() const {
    return stopping_ || (task_ && next_ < n_) || (newest_ && taken_ < most_taken_);
}

void Worker_pool::announce(std::unique_lock<std::mutex> &lock, bool wake_all) {
    changes_.fetch_add(1, std::memory_order_release);
    const bool wake = sleeping_ > 0 && has_work();
    lock.unlock();
    if (!wake) return;
    if (wake_all)
        wake_.notify_all();
    else
        wake_.notify_one();
}

template <typename Done>
void Worker_pool::wait_until(std::unique_lock<std::mutex> &lock, Done done) {
    while (!done()) {
        const unsigned seen = ends_.load(std::memory_order_acquire);
        lock.unlock();
        const bool changed = spin_until(
            worth_spinning_, [&] { return ends_.load(std::memory_order_acquire) != seen; });
        lock.lock();
        if (!changed && !done()) {
            owner_waiting_ = true;
            done_.wait(lock, done);
            owner_waiting_ = false;
        }
    }
}

void Worker_pool::take_tasks(std::unique_lock<std::mutex> &lock) {
    while (!stopping_ && task_ && next_ < n_) {
        const std::size_t i = next_++;
        const Task *task = task_;
        running_++;
        lock.unlock();
        const bool ok = ran_to_end([&] { (*task)(i); });
        lock.lock();
        running_--;
        if (!ok) failed_task_ = std::min(failed_task_, i);
        ended_++;
        ends_.fetch_add(1, std::memory_order_release);
        if (owner_waiting_ && (ended_ == n_ || stopping_)) done_.notify_one();
    }
}

void Worker_pool::work(bool spins) {
    block_asynchronous_signals();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!has_work()) {
            const unsigned seen = changes_.load(std::memory_order_acquire);
            lock.unlock();
            spin_until(worth_spinning_ && spins,
                       [&] { return changes_.load(std::memory_order_acquire) != seen; });
            lock.lock();
            if (!has_work()) {
                sleeping_++;
                wake_.wait(lock, [&] { return has_work(); });
                sleeping_--;
            }
        }
        if (stopping_) {
            // Parked, not ended: a thread's own caches stay reachable until
            // the process ends, and a pool that is destroyed joins it.
            wake_.wait(lock, [&] { return exiting_; });
            return;
        }
        if (task_ && next_ < n_) {
            take_tasks(lock);
            continue;
        }
        // The newest queued job: the owner wants them newest first.
        Job *job = newest_;
        newest_ = job->prev;
        if (newest_) newest_->next = nullptr;
        const Ticket mine = std::move(job->self);
        job->state.store(Job::State::taken, std::memory_order_relaxed);
        untaken_--;
        taken_++;
        running_++;
        lock.unlock();
        const bool ok = ran_to_end([&] { mine->run(); });
        mine->run = nullptr;
        lock.lock();
        running_--;
        mine->state.store(ok ? Job::State::done : Job::State::failed, std::memory_order_release);
        ends_.fetch_add(1, std::memory_order_release);
        if (owner_waiting_) done_.notify_one();
    }
}

void Worker_pool::begin_job(const Task *task, std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = task;
    n_ = n;
    next_ = 0;
    ended_ = 0;
    failed_task_ = Outcome::none;
    announce(lock, true);
}

Worker_pool::Outcome Worker_pool::end_job() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, [&] { return ended_ == n_; });
    const Outcome outcome{failed_task_};
    task_ = nullptr;
    n_ = next_ = ended_ = 0;
    return outcome;
}

// Without workers the owner makes the calls itself, in order, to the first
// that fails.
Worker_pool::Outcome Worker_pool::run_here(std::size_t n, const Task &task) {
    for (std::size_t i = 0; i < n; i++)
        if (!ran_to_end([&] { task(i); })) return {i};
    return {};
}

// The workers a job of N tasks WIDTH wide (0: the default) wants.
static unsigned workers_for(std::size_t n, unsigned width, unsigned threads) {
    return static_cast<unsigned>(std::min<std::size_t>(n, (width ? width : threads) - 1));
}

Worker_pool::Outcome Worker_pool::run(std::size_t n, const Task &task, unsigned width) {
    if (!wait().ok()) xalloc_die();
    if (n == 0) return {};
    if (n > 1) start_workers(workers_for(n - 1, width, threads_));
    if (workers_.empty() || n == 1 || stopped_) return run_here(n, task);
    begin_job(&task, n);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        take_tasks(lock);
    }
    return end_job();
}

void Worker_pool::start(std::size_t n, Task task, unsigned width) {
    if (!wait().ok()) xalloc_die();
    start_workers(workers_for(n, width, threads_));
    if (workers_.empty() || stopped_) {
        started_outcome_ = run_here(n, task);
        return;
    }
    // The workers read the task only once begin_job has published it.
    started_task_ = std::move(task);
    started_ = true;
    begin_job(&started_task_, n);
}

Worker_pool::Outcome Worker_pool::wait() {
    if (!started_) {
        const Outcome outcome = started_outcome_;
        started_outcome_ = {};
        return outcome;
    }
    started_ = false;
    {
        // The owner takes what is left rather than wait idle for it.
        std::unique_lock<std::mutex> lock(mutex_);
        take_tasks(lock);
    }
    const Outcome outcome = end_job();
    started_task_ = nullptr;
    return outcome;
}

Worker_pool::Ticket Worker_pool::queue(std::function<void()> run) {
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    if (queue_width_ <= 1) {
        job->state.store(Job::State::withdrawn, std::memory_order_relaxed);
        return job;
    }
    job->self = job;
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {
        job->state.store(Job::State::withdrawn, std::memory_order_relaxed);
        lock.unlock();
        job->self.reset();
        return job;
    }
    job->prev = newest_;
    if (newest_) newest_->next = job.get();
    newest_ = job.get();
    untaken_++;
    // Workers are started as the jobs come, so that a few jobs cost a few.
    const bool more_workers = untaken_ > started() - running_;
    announce(lock, false);
    if (more_workers && started() + 1 < queue_width_) start_workers(started() + 1);
    return job;
}

void Worker_pool::widen_queue(unsigned width, std::size_t most_taken) {
    queue_width_ = std::min(std::max(width, queue_width_), most_threads_);
    std::unique_lock<std::mutex> lock(mutex_);
    most_taken_ = std::max(most_taken_, most_taken);
    announce(lock, true);
}

Worker_pool::Collected Worker_pool::collect(const Ticket &ticket) {
    using State = Job::State;
    std::unique_lock<std::mutex> lock(mutex_);
    if (ticket->state.load(std::memory_order_relaxed) == State::withdrawn) return {};
    if (ticket->state.load(std::memory_order_relaxed) == State::queued) {
        // Usually the newest: the owner wants them newest first.
        Job *job = ticket.get();
        if (job->next) job->next->prev = job->prev;
        if (job->prev) job->prev->next = job->next;
        if (newest_ == job) newest_ = job->prev;
        job->prev = job->next = nullptr;
        untaken_--;
        job->state.store(State::withdrawn, std::memory_order_relaxed);
        Ticket self = std::move(job->self);
        lock.unlock();
        job->run = nullptr;
        return {};
    }
    wait_until(lock, [&] {
        const State s = ticket->state.load(std::memory_order_acquire);
        return s == State::done || s == State::failed;
    });
    taken_--;
    const bool ok = ticket->state.load(std::memory_order_relaxed) == State::done;
    announce(lock, false);
    return {true, ok ? Outcome{} : Outcome{0}};
}

bool Worker_pool::ended(const Ticket &ticket) const {
    const Job::State s = ticket->state.load(std::memory_order_acquire);
    return s == Job::State::done || s == Job::State::failed;
}

void Worker_pool::stop() {
    stopped_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!stopping_) {
        stopping_ = true;
        // The queued jobs are withdrawn; their owners find them so.
        while (Job *job = newest_) {
            newest_ = job->prev;
            job->prev = job->next = nullptr;
            job->state.store(Job::State::withdrawn, std::memory_order_relaxed);
            job->self.reset();
        }
        untaken_ = 0;
        changes_.fetch_add(1, std::memory_order_release);
        lock.unlock();
        wake_.notify_all();
        lock.lock();
    }
    wait_until(lock, [&] { return running_ == 0; });
}

}  // namespace vek
