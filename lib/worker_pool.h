// Worker threads that carry out the jobs of one thread, the pool's owner:
// - a shared job: tasks numbered from 0, shared out among the workers and,
//   in run(), the owner; one at a time;
// - queued jobs, each run whole by one worker for the owner to collect
//   later, the newest first; at most a set number are taken and not yet
//   collected, which bounds the memory their results hold.
// The tasks of a shared job come before queued jobs. Workers are started as
// jobs come, as many as a job's width asks for, up to the most the pool was
// made with; one that cannot be started leaves its share to the others, and
// is tried again when the next job comes (the failure may pass). A
// job's width is the number of threads made with, for jobs that compute, or
// more for jobs whose tasks wait (on a slow file system). They block every asynchronous
// signal, so that signals reach the owner.
//
// A task or job that runs out of memory (xalloc_die, operator new) ends
// there, on whatever thread runs it: the pool records it as a value for the
// owner, which reports it. The pool takes its lock around no allocation, so
// that the owner may end the process at any point and stop() still works.
// Only the owner calls the members; tasks must not start jobs.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

class Worker_pool {
  public:
    using Task = std::function<void(std::size_t)>;

    // How a shared job ended: the lowest-numbered task that ran out of
    // memory, if any. Tasks before it ran to their end.
    struct Outcome {
        static constexpr std::size_t none = SIZE_MAX;
        std::size_t failed_task = none;
        bool ok() const { return failed_task == none; }
    };

    // What came of a queued job: a worker took it, and how it ended (one
    // task, numbered 0); untaken, no worker will: the owner does the work.
    struct Collected {
        bool taken = false;
        Outcome outcome;
        bool done() const { return taken && outcome.ok(); }
    };

    struct Job;
    using Ticket = std::shared_ptr<Job>;

    // THREADS counts the owner: 1 (or 0) starts no worker; it is the width
    // of jobs by default, and MOST_THREADS (when greater) the widest a job
    // may ask for. MOST_TAKEN is the bound on queued jobs taken and not
    // collected.
    explicit Worker_pool(unsigned threads, std::size_t most_taken = 1, unsigned most_threads = 0);
    ~Worker_pool();
    Worker_pool(const Worker_pool &) = delete;
    Worker_pool &operator=(const Worker_pool &) = delete;

    // The threads a shared job runs on by default, the owner included: the
    // threads started, while the last one tried could not be.
    unsigned size() const { return start_failed_ ? std::min(threads_, started() + 1) : threads_; }

    // Calls TASK(i) once for every i below N and returns when all calls have;
    // WIDTH threads at most take part (0: size()).
    [[nodiscard]] Outcome run(std::size_t n, const Task &task, unsigned width = 0);
    // Starts the calls of TASK(i) for every i below N on the workers and
    // returns at once (without workers, after making the calls itself);
    // wait() makes the calls not yet taken itself and returns when all are
    // done. A job started so is waited for before the next one.
    void start(std::size_t n, Task task, unsigned width = 0);
    [[nodiscard]] Outcome wait();
    // Calls TASK(i) for every i below N on the calling thread, in order,
    // with the outcome run() gives: a task that runs out of memory ends the
    // calls there. For work too small to share.
    [[nodiscard]] static Outcome run_here(std::size_t n, const Task &task);

    // Queues JOB for a worker.
    Ticket queue(std::function<void()> job);
    // Lets WIDTH workers (up to the most) run queued jobs, at most
    // MOST_TAKEN of them taken and not collected.
    void widen_queue(unsigned width, std::size_t most_taken);
    // Called when the job's result is wanted: waits for it when a worker
    // has taken it.
    [[nodiscard]] Collected collect(const Ticket &ticket);
    // Whether a worker has run the job to its end, so that collect() would
    // not wait.
    bool ended(const Ticket &ticket) const;

    // Takes no task or job after it, and returns when the ones running
    // have ended; the workers wait, idle, for the pool's destruction. For
    // the end of the process: what the jobs read must outlive them. Jobs
    // run after it run on the owner.
    void stop();

  private:
    void work(bool spins);
    unsigned started() const { return static_cast<unsigned>(workers_.size()); }
    // Starts workers until there are WANTED, as the budget allows, or until
    // one cannot be started.
    void start_workers(unsigned wanted);
    void begin_job(const Task *task, std::size_t n);
    // Runs tasks of the current job until none is left to take; LOCK held
    // on entry and on return.
    void take_tasks(std::unique_lock<std::mutex> &lock);
    Outcome end_job();
    bool has_work() const;  // mutex_ held
    // Records a change for the spinning threads and wakes sleeping workers
    // when there is work for them; releases LOCK.
    void announce(std::unique_lock<std::mutex> &lock, bool wake_all);
    // Waits, LOCK held on entry and on return, until DONE() (read under the
    // lock): spinning a while, then asleep.
    template <typename Done>
    void wait_until(std::unique_lock<std::mutex> &lock, Done done);

    const unsigned threads_;
    const unsigned most_threads_;
    unsigned queue_width_;  // the workers queued jobs start
    std::size_t most_taken_;
    std::vector<std::thread> workers_;  // the owner's alone
    bool start_failed_ = false;         // the last worker tried could not be started
    bool stopped_ = false;              // the owner's view of stopping_
    const bool worth_spinning_;         // more than one processor
    Outcome started_outcome_;           // of a job start() ran itself

    std::mutex mutex_;
    std::condition_variable wake_;  // work for the workers, or stop
    std::condition_variable done_;  // a task or job ended, for the owner
    bool stopping_ = false;
    bool exiting_ = false;  // the pool is being destroyed
    unsigned sleeping_ = 0;
    unsigned running_ = 0;  // workers inside a task or job
    bool owner_waiting_ = false;
    // Counts what workers spin on (work announced, stop) and what the owner
    // spins on (tasks and jobs ended), apart, so that neither wakes the
    // other for nothing.
    std::atomic<unsigned> changes_{0};
    std::atomic<unsigned> ends_{0};

    // The shared job.
    const Task *task_ = nullptr;
    Task started_task_;  // the task start() keeps
    bool started_ = false;
    std::size_t n_ = 0;
    std::size_t next_ = 0;  // the next task to hand out
    std::size_t ended_ = 0;
    std::size_t failed_task_ = Outcome::none;

    // The queued jobs not taken, a list through Job::prev: the newest last.
    Job *newest_ = nullptr;
    std::size_t untaken_ = 0;
    std::size_t taken_ = 0;  // taken and not collected
};

// Blocks, in the calling thread, every signal that is not raised by the
// thread's own faults: for the program's other threads.
void block_asynchronous_signals();

// The processors this process may run on, at least 1.
unsigned usable_processors();

}  // namespace vek
