#include "workers.h"

#include "settings.h"

namespace vek {

Worker_pool &workers() {
    // Never destroyed: a thread that ends the process (a fatal error in a
    // task) must not wait for the others to be joined.
    static Worker_pool *pool = new Worker_pool(settings.threads);
    return *pool;
}

}  // namespace vek
