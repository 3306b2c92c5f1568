#include "workers.h"

#include <cstdlib>

#include "settings.h"
#include "tuning.h"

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

}  // namespace vek
