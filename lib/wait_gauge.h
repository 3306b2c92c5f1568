// Signs that a file system makes its callers wait rather than compute: its
// type, from the magic number fstatfs reports, and what a thread measures
// over a batch of status, ACL and link queries (elapsed time against its own
// processor time, and how often it blocked). A caller may keep more queries
// in flight where they wait; where they compute, more threads than
// processors only add switching. Nothing here keeps state between calls.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vek {

// True when the file system's type (a statfs f_type) is one whose queries
// are round trips to another machine or to a user-space server: NFS, SMB
// and CIFS, FUSE (sshfs, virtiofs...), 9P, Ceph, AFS, Coda, NCP, GFS2,
// OCFS2, Lustre, OrangeFS, GPFS.
bool slow_file_system_type(std::int64_t f_type);
// The same for the file system FD is open on; false when fstatfs fails.
bool slow_file_system(int fd);

// What the calling thread spent on a batch of queries.
struct Wait_sample {
    std::int64_t wall_ns = 0;  // elapsed, CLOCK_MONOTONIC
    std::int64_t cpu_ns = 0;   // the thread's processor time, CLOCK_THREAD_CPUTIME_ID
    long blocked = 0;          // voluntary context switches: the thread slept
    long preempted = 0;        // involuntary ones: another took its processor
};

// Measures the calling thread from construction to each sample(), which
// must be taken on the same thread. Each end costs two system calls, about
// 2 us in all: a gauge suits batches of dozens of queries, not single ones.
class Wait_gauge {
  public:
    Wait_gauge();
    Wait_sample sample() const;

  private:
    Wait_sample start_;
};

// A batch waited when the thread slept at least once every
// max_queries_per_block queries, spent at least wait_ratio times as long
// as it computed, and waited at least min_wait_per_query_ns a query. Time
// lost to preemption alone never counts: it shows as involuntary switches.
constexpr std::size_t max_queries_per_block = 16;
constexpr std::int64_t wait_ratio = 4;
constexpr std::int64_t min_wait_per_query_ns = 10'000;
bool batch_waited(const Wait_sample &sample, std::size_t queries);

}  // namespace vek
