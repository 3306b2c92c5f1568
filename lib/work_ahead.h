// Jobs done ahead on worker threads for a caller that will want their
// results in the order a stack gives them back: the job offered last is
// wanted first, so the workers take the newest job not yet taken. At most
// a set number of jobs are taken and not yet collected, which bounds the
// memory their results hold: every job offered must be collected. The
// workers block every asynchronous signal. offer, collect and stop are
// called from one thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vek {

class Work_ahead {
  public:
    struct Job;
    using Ticket = std::shared_ptr<Job>;

    // WORKERS threads at most, started as jobs are offered; at most
    // MAX_TAKEN jobs taken and not collected.
    Work_ahead(unsigned workers, std::size_t max_taken);
    ~Work_ahead();
    Work_ahead(const Work_ahead &) = delete;
    Work_ahead &operator=(const Work_ahead &) = delete;

    // Offers RUN to the workers.
    Ticket offer(std::function<void()> run);
    // Called when the job's result is wanted: true, once the job has run,
    // when a worker took it; false when none did, and then none will (the
    // caller does the work itself).
    bool collect(const Ticket &ticket);
    // Lets the jobs being run end and stops the workers: no job is taken
    // after it. Called at the latest before what the jobs use is destroyed.
    void stop();

  private:
    void work();
    void start_worker();
    // Whether a worker has a job to take, or is to stop (mutex_ held).
    bool can_take() const;
    // Records a change, releases LOCK and wakes a worker when one has to.
    void wake_if_needed(std::unique_lock<std::mutex> &lock);

    std::mutex mutex_;
    std::condition_variable wake_;  // a job offered, a result collected, or stop
    std::condition_variable done_;  // a job run
    std::vector<Ticket> offered_;   // not taken; the last is the newest
    std::size_t taken_ = 0;         // taken and not collected
    const std::size_t max_taken_;
    const unsigned n_workers_;
    bool stopping_ = false;
    unsigned idle_ = 0;                  // workers without a job
    bool cannot_start_ = false;          // a worker could not be started
    unsigned sleeping_ = 0;              // workers waiting on wake_
    bool collector_sleeping_ = false;    // collect waiting on done_
    std::atomic<unsigned> spinning_{0};  // workers watching changes_
    std::atomic<unsigned> changes_{0};   // counts offers, collections and stop
    std::vector<std::thread> workers_;
};

}  // namespace vek
