/*
 * Checks that the status records kept for directory entries agree with what the system reports,
 * and that extra fields such as the inode number and block count read as zero or null in records
 * that lack them. One test fills records by hand with extreme values; the others scan a small real
 * directory and compare the entries with fstatat. Both depend on a static flag shared by the whole
 * process, file_status::extras_in_every_record, so a guard object sets it before a record is
 * filled or read and puts the old value back afterwards.
 */
#include "entry_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "examination_plan.h"
#include "examine.h"

namespace vek {
namespace {

// Sets whether every record has its extras, for one test.
class Extras_in_every_record {
  public:
    // The old value is saved in the initialiser list, before the body overwrites the flag.
    explicit Extras_in_every_record(bool on) : was_(file_status::extras_in_every_record) {
        file_status::extras_in_every_record = on;
    }
    // Runs on an early return from a failed ASSERT too, so the next test finds the flag as it was.
    ~Extras_in_every_record() { file_status::extras_in_every_record = was_; }

  private:
    const bool was_;
};

TEST(FileStatus, ExtrasFollowTheRecordOfLinksAndOfEveryEntryWhenAsked) {
    // The largest value of each type would come back changed if a field or getter were narrower
    // than its type.
    constexpr auto most_ino = std::numeric_limits<ino_t>::max();
    constexpr auto most_blocks = std::numeric_limits<blkcnt_t>::max();
    char target[] = "t";
    struct Case {
        bool every;
        mode_t mode;
        bool has_extras;
    };
    constexpr auto most_rdev = std::numeric_limits<std::uint32_t>::max();
    // With the flag off, the mode decides: symbolic links and both kinds of device have extras,
    // while regular files, directories and FIFOs do not. With it on, the last two cases gain them.
    for (const Case c : {Case{false, S_IFREG | 0644, false}, Case{false, S_IFDIR | 0755, false},
                         Case{false, S_IFIFO | 0600, false}, Case{false, S_IFLNK | 0777, true},
                         Case{false, S_IFCHR | 0600, true}, Case{false, S_IFBLK | 0660, true},
                         Case{true, S_IFREG | 0644, true}, Case{true, S_IFDIR | 0755, true}}) {
        const Extras_in_every_record every(c.every);
        Extended_status record{};
        record.status.st_mode = c.mode;
        record.status.st_size = std::numeric_limits<off_t>::max();
        record.status.st_nlink = std::numeric_limits<std::uint32_t>::max();
        // The extras are filled even where the record should not have them. The getters must
        // therefore go by has_extras(): a regular file with the flag off has to give 0 for ino()
        // although the largest number is stored here.
        record.extras = {most_ino, most_blocks, target, nullptr, most_rdev, S_IFDIR | 07777};
        const file_status &st = record.status;
        ASSERT_EQ(c.has_extras, st.has_extras()) << c.mode;
        EXPECT_EQ(c.has_extras ? most_ino : 0, st.ino());
        EXPECT_EQ(c.has_extras ? most_blocks : 0, st.blocks());
        EXPECT_EQ(c.has_extras ? target : nullptr, st.linkname());
        EXPECT_EQ(c.has_extras ? most_rdev : 0, st.rdev());
        fileinfo f{};
        f.stat = &st;
        EXPECT_EQ(c.has_extras ? S_IFDIR | 07777 : 0, f.linkmode());
        EXPECT_EQ(std::numeric_limits<off_t>::max(), st.st_size);
        EXPECT_EQ(std::numeric_limits<std::uint32_t>::max(), st.st_nlink);
    }
}

// A directory of a file, a link to it and a directory, removed at the end.
class Scanned_directory : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vek-entry-table-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
        const int fd = open((dir_ + "/file").c_str(), O_WRONLY | O_CREAT, 0640);
        ASSERT_GE(fd, 0);
        const std::string text(5000, 'x');
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
        close(fd);
        // The target is relative, so it resolves inside the directory, and the stored link name is
        // expected to be exactly "file".
        ASSERT_EQ(0, symlink("file", (dir_ + "/link").c_str()));
        ASSERT_EQ(0, mkdir((dir_ + "/sub").c_str(), 0750));
        dir_fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dir_fd_, 0);
    }
    void TearDown() override {
        close(dir_fd_);
        unlink((dir_ + "/file").c_str());
        unlink((dir_ + "/link").c_str());
        rmdir((dir_ + "/sub").c_str());
        rmdir(dir_.c_str());
    }

    // Each entry's record, as a scan that asks for every status and for
    // link targets keeps it, matches lstat's; the inode number and blocks
    // are there when every record has its extras, or the entry is a link.
    void expect_records_match(bool every) {
        // The guard stays alive until the function ends, because the flag must hold the same value
        // while the scan fills the records and while the getters read them.
        const Extras_in_every_record extras(every);
        Examination_plan plan;
        plan.status_of_every_entry = true;
        plan.link_target = true;
        plan.target_status = true;
        plan.status_extras = every;
        Entry_table table;
        {
            // The inner block ends the scan's lifetime before the table is read.
            Directory_scan scan(table, plan, dir_fd_, dir_.c_str(), false);
            scan.add("file", Filetype::normal);
            scan.add("link", Filetype::symbolic_link);
            scan.add("sub", Filetype::directory);
            scan.finish();
        }
        ASSERT_EQ(3u, table.cwd_file.size());
        // Entries are matched by name with a fresh fstatat, so the order of the table does not
        // matter.
        for (const fileinfo &f : table.cwd_file) {
            struct stat sb;
            ASSERT_EQ(0, fstatat(dir_fd_, f.name, &sb, AT_SYMLINK_NOFOLLOW));
            const file_status &st = *f.stat;
            ASSERT_TRUE(f.stat_ok) << f.name;
            EXPECT_EQ(sb.st_mode, st.st_mode) << f.name;
            EXPECT_EQ(sb.st_uid, st.st_uid) << f.name;
            EXPECT_EQ(sb.st_gid, st.st_gid) << f.name;
            EXPECT_EQ(sb.st_nlink, st.st_nlink) << f.name;
            EXPECT_EQ(sb.st_size, st.st_size) << f.name;
            EXPECT_EQ(sb.st_mtim.tv_sec, st.stamp().tv_sec) << f.name;
            EXPECT_EQ(sb.st_mtim.tv_nsec, st.stamp().tv_nsec) << f.name;
            const bool link = S_ISLNK(sb.st_mode);
            // The condition groups as (every || link). With every false, "file" must give 0 and
            // "link" its own inode number, not that of its target.
            EXPECT_EQ(every || link ? sb.st_ino : 0, st.ino()) << f.name;
            EXPECT_EQ(every || link ? sb.st_blocks : 0, st.blocks()) << f.name;
            EXPECT_EQ(0u, st.rdev()) << f.name;
            struct stat target;
            // Without AT_SYMLINK_NOFOLLOW the call follows the link, so for "link" this is the
            // mode of "file". For the other entries linkmode() must stay 0.
            ASSERT_EQ(0, fstatat(dir_fd_, f.name, &target, 0));
            EXPECT_EQ(link ? target.st_mode : 0, f.linkmode()) << f.name;
            EXPECT_EQ(link, f.linkok) << f.name;
            if (link)
                EXPECT_STREQ("file", st.linkname());
            else
                EXPECT_EQ(nullptr, st.linkname()) << f.name;
        }
        clear_files(table);
    }

    std::string dir_;
    int dir_fd_ = -1;
};

TEST_F(Scanned_directory, RecordsWithoutExtrasKeepEveryOtherField) {
    expect_records_match(false);
}

TEST_F(Scanned_directory, RecordsWithExtrasKeepTheInodeAndBlocks) {
    expect_records_match(true);
}

}  // namespace
}  // namespace vek
