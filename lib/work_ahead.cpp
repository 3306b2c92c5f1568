#include "work_ahead.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "worker_pool.h"

namespace vek {

struct Work_ahead::Job {
    enum class State { offered, taken, done };
    std::function<void()> run;
    std::atomic<State> state{State::offered};
};

namespace {

// How long a thread that has nothing to do watches for something before it
// sleeps: waking a sleeping thread costs the waker more than a job here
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
bool spin_until(Done done) {
    static const bool worth_spinning = usable_processors() > 1;
    if (!worth_spinning) return done();
    const auto until = std::chrono::steady_clock::now() + spin_time;
    for (unsigned i = 1;; i++) {
        if (done()) return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
        relax();
    }
}

}  // namespace

Work_ahead::Work_ahead(unsigned workers, std::size_t max_taken)
    : max_taken_(std::max<std::size_t>(max_taken, 1)), n_workers_(workers) {}

Work_ahead::~Work_ahead() {
    stop();
}

void Work_ahead::start_worker() {
    // A thread that cannot be started leaves its share to the others; with
    // none, no job is taken and the caller does them all.
    try {
        workers_.emplace_back([this] { work(); });
        idle_++;
    } catch (const std::system_error &) {
        cannot_start_ = true;
    }
}

bool Work_ahead::can_take() const {
    return stopping_ || (!offered_.empty() && taken_ < max_taken_);
}

void Work_ahead::wake_if_needed(std::unique_lock<std::mutex> &lock) {
    // The workers watching for work take what there is for them.
    const bool wake =
        sleeping_ > 0 && can_take() && offered_.size() > spinning_.load(std::memory_order_relaxed);
    changes_.fetch_add(1, std::memory_order_release);
    lock.unlock();
    if (wake) wake_.notify_one();
}

Work_ahead::Ticket Work_ahead::offer(std::function<void()> run) {
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return job;
    offered_.push_back(job);
    // Workers are started as the jobs come, so that a few jobs cost a few.
    if (offered_.size() > idle_ && workers_.size() < n_workers_ && !cannot_start_) start_worker();
    wake_if_needed(lock);
    return job;
}

bool Work_ahead::collect(const Ticket &ticket) {
    const auto done = [&] {
        return ticket->state.load(std::memory_order_acquire) == Job::State::done;
    };
    std::unique_lock<std::mutex> lock(mutex_);
    if (ticket->state.load(std::memory_order_relaxed) == Job::State::offered) {
        // Usually the newest: the caller wants them newest first.
        const auto it = std::find(offered_.rbegin(), offered_.rend(), ticket);
        if (it != offered_.rend()) offered_.erase(std::next(it).base());
        ticket->run = nullptr;
        return false;
    }
    if (!done()) {
        lock.unlock();
        if (!spin_until(done)) {
            lock.lock();
            collector_sleeping_ = true;
            done_.wait(lock, done);
            collector_sleeping_ = false;
            lock.unlock();
        }
        lock.lock();
    }
    taken_--;
    wake_if_needed(lock);
    return true;
}

void Work_ahead::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        offered_.clear();
        changes_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    // A worker ending the process (a fatal error in a job) must not wait
    // for itself.
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread &t : workers_) {
        if (t.get_id() == self)
            t.detach();
        else
            t.join();
    }
}

void Work_ahead::work() {
    block_asynchronous_signals();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!can_take()) {
            const unsigned seen = changes_.load(std::memory_order_acquire);
            spinning_.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            spin_until([&] { return changes_.load(std::memory_order_acquire) != seen; });
            lock.lock();
            spinning_.fetch_sub(1, std::memory_order_relaxed);
            if (!can_take()) {
                sleeping_++;
                wake_.wait(lock, [&] { return can_take(); });
                sleeping_--;
            }
        }
        if (stopping_) return;
        idle_--;
        Ticket job = std::move(offered_.back());
        offered_.pop_back();
        job->state.store(Job::State::taken, std::memory_order_relaxed);
        taken_++;
        lock.unlock();
        job->run();
        job->run = nullptr;
        lock.lock();
        idle_++;
        job->state.store(Job::State::done, std::memory_order_release);
        if (collector_sleeping_) done_.notify_one();
    }
}

}  // namespace vek
