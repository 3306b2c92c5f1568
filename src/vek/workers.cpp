#include "workers.h"

#include <cstdlib>
#include <new>

#include "settings.h"
#include "tuning.h"
#include "xalloc_die.h"

namespace vek {

namespace {

Worker_pool *pool;

void stop_workers() {
    pool->stop();
}

}  // namespace

Worker_pool &workers() {
    if (!pool) {
        const unsigned threads = settings.threads;
        // Never destroyed: the process may end while a job runs, and the
        // threads are only stopped then.
        pool = new Worker_pool(threads, (threads - 1) * tuning::directories_in_advance_per_worker,
                               settings.queries_in_flight);
        atexit(stop_workers);
    }
    return *pool;
}

Worker_pool::Outcome run_on_this_thread(std::size_t n, const Worker_pool::Task &task) {
    Allocation_failures_unwind unwind;
    for (std::size_t i = 0; i < n; i++) {
        try {
            task(i);
        } catch (const std::bad_alloc &) {
            return {i};
        }
    }
    return {};
}

}  // namespace vek
