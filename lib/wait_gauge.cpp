#include "wait_gauge.h"

#include <sys/resource.h>
#include <sys/vfs.h>
#include <time.h>

namespace vek {

namespace {

// The magic numbers of <linux/magic.h> where it has them; the others are
// those the file systems' own headers give.
constexpr std::int64_t slow_types[] = {
    0x6969,      // NFS_SUPER_MAGIC, versions 2 to 4
    0x517B,      // SMB_SUPER_MAGIC
    0xFF534D42,  // CIFS_SUPER_MAGIC
    0xFE534D42,  // SMB2_SUPER_MAGIC
    0x65735546,  // FUSE_SUPER_MAGIC: sshfs, virtiofs, network and archive mounts
    0x01021997,  // V9FS_MAGIC
    0x00c36400,  // CEPH_SUPER_MAGIC
    0x5346414F,  // AFS_SUPER_MAGIC
    0x6B414653,  // AFS_FS_MAGIC
    0x73757245,  // CODA_SUPER_MAGIC
    0x564c,      // NCP_SUPER_MAGIC
    0x7461636f,  // OCFS2_SUPER_MAGIC: a cluster's shared disk, locks over the network
    0x01161970,  // GFS2: the same
    0x0BD00BD0,  // Lustre
    0x20030528,  // OrangeFS
    0x47504653,  // GPFS
};

std::int64_t nanoseconds(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The processor time comes from the thread's clock, not from getrusage:
// getrusage leaves out what a running thread has used since the scheduler
// last took stock, and so can charge a batch with milliseconds spent before it.
Wait_sample now() {
    Wait_sample s;
    s.wall_ns = nanoseconds(CLOCK_MONOTONIC);
    s.cpu_ns = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
        s.blocked = usage.ru_nvcsw;
        s.preempted = usage.ru_nivcsw;
    }
    return s;
}

}  // namespace

bool slow_file_system_type(std::int64_t f_type) {
    // f_type is a signed word: a magic number with the top bit set may
    // come sign-extended.
    const std::int64_t type = f_type & 0xFFFFFFFF;
    for (std::int64_t t : slow_types)
        if (t == type) return true;
    return false;
}

bool slow_file_system(int fd) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    return slow_file_system_type(static_cast<std::int64_t>(fs.f_type));
}

Wait_gauge::Wait_gauge() : start_(now()) {}

Wait_sample Wait_gauge::sample() const {
    Wait_sample s = now();
    s.wall_ns -= start_.wall_ns;
    s.cpu_ns -= start_.cpu_ns;
    s.blocked -= start_.blocked;
    s.preempted -= start_.preempted;
    return s;
}

bool batch_waited(const Wait_sample &sample, std::size_t queries) {
    if (queries == 0 || sample.blocked <= 0) return false;
    const auto n = static_cast<std::int64_t>(queries);
    const std::int64_t waiting = sample.wall_ns - sample.cpu_ns;
    return static_cast<std::size_t>(sample.blocked) * max_queries_per_block >= queries &&
           sample.wall_ns >= wait_ratio * sample.cpu_ns && waiting >= n * min_wait_per_query_ns;
}

}  // namespace vek
