// The listing's tuning values, in one place: how big a batch of work is
// before it goes to the worker threads, and how much of it is in flight.
// The builds that send every listing through the threads (the sanitizer
// builds) make every batch small, so that small fixtures cross every batch
// boundary; the listing is the same at any of these values.
#pragma once
#include <sys/resource.h>

#include <cstddef>

#include "config.h"

#ifndef VEK_SMALL_BATCHES
#define VEK_SMALL_BATCHES 0
#endif

namespace vek::tuning {

constexpr bool small = VEK_SMALL_BATCHES;

// The least entries a directory (or the operands) must have for their
// status calls, and for their sort, to be shared out among the threads.
constexpr std::size_t parallel_status_threshold = small ? 1 : 500;
constexpr std::size_t parallel_sort_threshold = small ? 1 : 5000;

// The bytes of directory entries asked for at once while a directory is
// read on the main thread: 100,000 entries take 32 calls instead of 128.
// Not more: the workers examine the entries read while the next are, and
// a call of 1 MiB, which takes 100,000 entries in 5, left them waiting
// (vek -l of them took 99 ms instead of 65 on 15 processors).
constexpr std::size_t directory_read_size = small ? 1024 : 128 * 1024;
// Entries written at once by a listing that writes them as they are read.
constexpr std::size_t streamed_entries = small ? 2 : 256;

// Entries examined in one task of the status calls.
constexpr std::size_t probe_task_size = small ? 2 : 64;
// Entries read from a directory before the threads examine them while the
// rest is read.
constexpr std::size_t examine_while_reading = small ? 8 : 4096;
// Without workers: the probes of fewer are still in the cache when they
// are taken in.
constexpr std::size_t examined_alone = small ? 8 : 512;

// Directories read in advance under recursion: at most this many for each
// worker taken and not yet listed, each of at most so many entries (a
// bigger one is read again in its turn, its status calls shared out).
constexpr std::size_t directories_in_advance_per_worker = small ? 2 : 8;
// A tree written as it is read holds at most its levels' tables, and its
// writing is what takes the time: a few directories read in advance keep
// up with it, on a few workers, whose memory would otherwise outgrow the
// tables (vek --tree on 15 processors, a tree of 1,000,000 files against
// one of 10,000 of the same width: x1.18 with three, x1.28 with four, x1.6
// with one a thread; tree200k took 44, 33 and 33 ms). Since a directory
// too big to be read in advance drops its entries at once, four hold no
// more than three did (x1.13 and x1.18 on four processors), and keep three
// workers busy where three left them idle a third of the time (tree200k on
// four: 28 ms instead of 34).
constexpr std::size_t tree_directories_in_advance = 4;
// The free memory a streamed tree lets an arena keep rather than give
// back (tree200k on four processors: 348 calls giving it back).
constexpr int tree_trim_threshold = 4 * 1024 * 1024;
constexpr std::size_t most_entries_read_in_advance = small ? 8 : 512;
// While git runs for the git column, the directories below the one at hand
// are read ahead, up to this many entries in all: about what the listing
// gets through in the time git takes for a big work tree, and a bound on
// the memory they hold.
constexpr std::size_t entries_read_ahead_for_git = small ? 64 : 128 * 1024;
// The threads from which a directory read in advance is also sorted in its
// job, when no status is asked: a job read 500 entries in about 140 us and
// sorted them in 30 more, which the main thread then spares; with fewer
// workers than this they have none to spare (vek --tree of 200,000 entries
// on three took 10 ms more processor time, and longer).
constexpr unsigned threads_sorting_in_advance = small ? 2 : 5;
// The descriptors reading in advance needs to spare: the workers hold a
// directory open each.
constexpr rlim_t descriptors_for_reading_in_advance = 256;

// Long lines formatted on the workers: this many to a task, for listings
// of at least so many lines, with at least so many threads (with fewer the
// main thread, which only converts stamps and writes, would wait on the
// one worker more than it gains: vek -l of 100,000 files on two
// processors took about 1.5% longer through it).
constexpr std::size_t lines_per_task = small ? 2 : 1024;
constexpr std::size_t line_pipeline_threshold = small ? 4 : 2048;
constexpr unsigned line_pipeline_threads = 3;

// JSON objects formatted on the workers: this many to a task, for listings
// of at least so many entries, with at least so many threads.
constexpr std::size_t json_objects_per_task = small ? 2 : 1024;
// Tasks for each thread in one wave of JSON objects: the texts of two waves
// are held at once; fewer, bigger waves wait less on the main thread, which
// writes the objects out (four measured 0.91 of the time of two).
constexpr std::size_t json_tasks_per_thread = 4;
constexpr std::size_t json_pipeline_threshold = small ? 4 : 2048;
constexpr unsigned json_pipeline_threads = 2;

// The most threads that wait at once on the queries of a file system that
// answers slowly, by default: 1,021 status and ACL queries of 1 ms each
// took 64 threads about 30 ms.
constexpr unsigned most_queries_in_flight = 64;

// The status calls made one after the other that are timed, to tell
// whether the queries of a directory wait.
constexpr std::size_t gauged_queries = small ? 4 : 32;

// The default thread count: threads beyond these gain nothing on the
// status calls and sorts measured; and the most VEK_THREADS may ask for.
constexpr unsigned threads_worth_starting = 8;
constexpr std::size_t max_threads = 1024;

// The entries of a table after whose sort the memory freed is given back
// to the system: 100,000 entries' examination leaves about 1 MiB.
constexpr std::size_t trimmed_table = small ? 1 : 100000;

// The step of a loop over entries in display order: how far on the
// processor is asked to fetch an entry and its name, far enough for a fetch
// to come in.
constexpr std::size_t prefetch_step = 8;

}  // namespace vek::tuning
