#include "wait_gauge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace vek {
namespace {

TEST(SlowFileSystemType, NetworkAndUserSpaceTypesOnly) {
    struct Case {
        std::int64_t f_type;
        bool slow;
    } const cases[] = {
        {0x6969, true},      // NFS
        {0xFE534D42, true},  // SMB2
        {0xFF534D42, true},  // CIFS
        // The same as a sign-extended word.
        {static_cast<std::int64_t>(static_cast<std::int32_t>(0xFF534D42u)), true},
        {0x65735546, true},   // FUSE
        {0x01021997, true},   // 9P
        {0x00c36400, true},   // Ceph
        {0x6B414653, true},   // AFS
        {0xEF53, false},      // ext2, ext3, ext4
        {0x01021994, false},  // tmpfs
        {0x58465342, false},  // XFS
        {0x9123683E, false},  // Btrfs
        {0x794c7630, false},  // overlay
        {0x9fa0, false},      // proc
        {0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.slow, slow_file_system_type(c.f_type)) << std::hex << c.f_type;
}

TEST(SlowFileSystemType, ProcIsLocalAndABadDescriptorIsNotSlow) {
    const int fd = open("/proc/self", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(slow_file_system(fd));
    close(fd);
    EXPECT_FALSE(slow_file_system(-1));
}

constexpr std::int64_t us = 1000, ms = 1000 * us;

TEST(BatchWaited, WaitingBlockedQueriesOnly) {
    struct Case {
        const char *what;
        Wait_sample sample;
        std::size_t queries;
        bool waited;
    } const cases[] = {
        // Measured: 64 status and ACL queries on a FUSE mount whose every
        // request waits 1 ms, and on a warm ext4.
        {"fuse", {465 * ms, 10 * ms, 381, 0}, 64, true},
        {"warm local", {300 * us, 300 * us, 0, 0}, 64, false},
        // Measured on a processor shared with two busy loops: elapsed time
        // far above processor time, but the thread never blocked.
        {"preempted", {8863 * us, 388 * us, 0, 1}, 64, false},
        {"one block, long wait", {5 * ms, 200 * us, 1, 0}, 16, true},
        {"too few blocks", {5 * ms, 200 * us, 1, 0}, 17, false},
        {"computes more than it waits", {2 * ms, 600 * us, 64, 0}, 64, false},
        {"exactly four times", {4 * ms, 1 * ms, 64, 0}, 64, true},
        {"short waits", {600 * us, 10 * us, 4, 0}, 64, false},
        {"no processor time counted", {1 * ms, 0, 1, 0}, 1, true},
        {"no queries", {465 * ms, 10 * ms, 381, 0}, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.waited, batch_waited(c.sample, c.queries)) << c.what;
}

TEST(WaitGauge, SleepingWaitsAndSpinningDoesNot) {
    {
        const Wait_gauge gauge;
        timespec pause{0, 5 * ms};
        while (nanosleep(&pause, &pause) != 0) {
        }
        const Wait_sample s = gauge.sample();
        EXPECT_GE(s.wall_ns, 5 * ms);
        EXPECT_GE(s.blocked, 1);
        EXPECT_TRUE(batch_waited(s, 1)) << s.wall_ns << " " << s.cpu_ns << " " << s.blocked;
    }
    {
        const Wait_gauge gauge;
        while (gauge.sample().cpu_ns < 2 * ms) {
        }
        const Wait_sample s = gauge.sample();
        EXPECT_GE(s.cpu_ns, 2 * ms);
        EXPECT_EQ(0, s.blocked);
        EXPECT_FALSE(batch_waited(s, 1));
    }
}

}  // namespace
}  // namespace vek
