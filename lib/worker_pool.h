// A set of worker threads that carry out one job at a time: the job's
// tasks, numbered from 0, are shared out among the workers and the thread
// that started the job, and run() returns when every task has returned.
// The workers block every asynchronous signal, so that signals reach the
// thread that started the job.  Not reentrant: tasks must not run jobs.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

class Worker_pool {
  public:
    // THREADS counts the calling thread: 1 (or 0) starts no worker. Threads
    // that cannot be started are left out (see size()).
    explicit Worker_pool(unsigned threads);
    ~Worker_pool();
    Worker_pool(const Worker_pool &) = delete;
    Worker_pool &operator=(const Worker_pool &) = delete;

    // The threads a job runs on, the calling one included.
    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Calls TASK(i) once for every i below N and returns when all calls have.
    void run(std::size_t n, const std::function<void(std::size_t)> &task);

    // Starts the calls of TASK(i) for every i below N on the workers alone
    // and returns at once (without workers, after making the calls itself);
    // wait() returns when they are done.  A job started so must be waited
    // for before the next one.
    void start(std::size_t n, std::function<void(std::size_t)> task);
    void wait();

  private:
    void work();
    // Hands TASK's N calls to the workers, and waits for them to finish.
    void begin_job(const std::function<void(std::size_t)> *task, std::size_t n);
    void end_job();
    // Takes tasks of the current job until none is left.
    void take_tasks(const std::function<void(std::size_t)> &task, std::size_t n);

    std::mutex mutex_;
    std::condition_variable job_started_;
    std::condition_variable job_done_;
    std::uint64_t generation_ = 0;  // counts the jobs started
    bool stopping_ = false;
    const std::function<void(std::size_t)> *task_ = nullptr;
    std::function<void(std::size_t)> started_task_;  // the task start() keeps
    bool started_ = false;
    std::size_t n_ = 0;
    std::size_t next_ = 0;  // the next task to hand out
    unsigned busy_ = 0;     // workers still in the current job
    std::vector<std::thread> workers_;
};

// Blocks, in the calling thread, every signal that is not raised by the
// thread's own faults: for the program's other threads.
void block_asynchronous_signals();

// The processors this process may run on, at least 1.
unsigned usable_processors();

}  // namespace vek
