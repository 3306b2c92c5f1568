// The listing's worker threads: one pool of VEK_THREADS threads (the main
// one counted) for every kind of job a listing runs.
//
// The threading model. The main thread owns everything that has an order
// or a side effect: standard output and diagnostics, the entry table, the
// user and group databases, locale look-ups, signals, the position record
// and the exit. A job (a task of a shared job, or a queued job) makes the
// system calls of its own entries and writes only its own result slots
// (with errno); what else it reads is made on the main thread before the
// job starts and is const while it runs: the settings, the names of the
// entries, the line context of the long format (widths, owner and group
// names, the clock, month texts). Lines formatted in a job go into the
// job's own buffer through a writer that has no colour, positions or
// signals. The main thread takes the results in index order, so output
// and diagnostics come out in the sequential order by construction.
// A job that runs out of memory ends there and leaves that as a value in
// its slot (Worker_pool::Outcome, a failed queued job, or a probe marked
// so); the main thread reports "memory exhausted" when it reaches that
// slot in order, once, and exits. No job exits, reports or flushes.
#pragma once
#include "worker_pool.h"

namespace vek {

// The pool, made on first use with the settings' thread count, and
// stopped when the process ends, before what the jobs read is gone.
Worker_pool &workers();

}  // namespace vek
