/*
 * Checks whether files are correctly reported as having an extended ACL, meaning one that says
 * more than the permission bits. The fixture creates files, directories and links in a temporary
 * directory, sets ACLs from text, and compares the answers with fixed values or with the ACL
 * library's own. Lookups are tried by path and relative to a directory descriptor, including in a
 * child process where a system call filter refuses the relative calls. The last tests need no
 * fixture: one asks about a /proc file, the others pass ACL objects straight to
 * acl_access_nontrivial.
 */
#include "file_has_acl.h"

#include "xattr_at.h"

#include <acl/libacl.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdlib.h>
#include <sys/acl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace vek {
namespace {

class FileHasAcl : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vek-acl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Newest first, so that anything made inside a directory would go before the directory
        // itself; remove() takes both files and directories.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            remove(it->c_str());
        rmdir(dir_.c_str());
    }
    std::string make_file(const char *name) {
        std::string path = dir_ + "/" + name;
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        close(fd);
        made_.push_back(path);
        return path;
    }
    std::string make_dir(const char *name) {
        std::string path = dir_ + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        made_.push_back(path);
        return path;
    }
    std::string make_link(const char *name, const std::string &target) {
        std::string path = dir_ + "/" + name;
        EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0);
        made_.push_back(path);
        return path;
    }
    // False when the file system here cannot store ACLs.
    bool set_acl(const std::string &path, acl_type_t type, const char *text) {
        acl_t acl = acl_from_text(text);
        EXPECT_NE(acl, nullptr);
        int r = acl_set_file(path.c_str(), type, acl);
        // Saved at once, because acl_free may change errno before it is examined.
        int err = errno;
        acl_free(acl);
        // ENOTSUP returns false quietly so that the caller can skip its test. Another error also
        // returns false, but records a failure first.
        if (r != 0 && err != ENOTSUP) ADD_FAILURE() << "acl_set_file: " << strerror(err);
        return r == 0;
    }
    std::string dir_;
    std::vector<std::string> made_;
};

// The named user entry makes this ACL extended, and a named entry requires a mask. The numeric id
// needs no matching account on the machine.
const char *const extended = "u::rw-,u:12345:r--,g::r--,m::r--,o::r--";

// Whether the kernel reads attributes of a file named relative to a
// directory (its getxattrat call, 464 on every architecture).
bool kernel_asks_relative() {
    struct {
        std::uint64_t value;
        std::uint32_t size, flags;
    } args{};
    errno = 0;
    // A zero size asks for the length alone. A missing attribute on "/" still counts as support,
    // since the kernel understood the call; ENOSYS and EPERM mean it is absent or refused.
    // Clearing errno first matters because a successful call leaves it unchanged.
    syscall(464, AT_FDCWD, "/", 0, "system.posix_acl_access", &args, sizeof args);
    return errno != ENOSYS && errno != EPERM;
}

struct stat lstat_of(const std::string &path) {
    struct stat sb {};
    EXPECT_EQ(lstat(path.c_str(), &sb), 0);
    return sb;
}

TEST_F(FileHasAcl, ReportsExtendedAccessAndDefaultAcls) {
    std::string plain = make_file("plain");
    std::string with_access = make_file("access");
    std::string with_default = make_dir("default");
    std::string bare_dir = make_dir("bare");
    if (!set_acl(with_access, ACL_TYPE_ACCESS, extended)) GTEST_SKIP() << "no ACL support in /tmp";
    // An assertion rather than a skip: the access ACL above has already shown that the file system
    // stores ACLs.
    ASSERT_TRUE(set_acl(with_default, ACL_TYPE_DEFAULT, extended));
    // Permission bits alone, even when written as an ACL, are not an extended ACL.
    ASSERT_TRUE(set_acl(plain, ACL_TYPE_ACCESS, "u::rw-,g::r--,o::r--"));

    struct Case {
        const std::string &path;
        int expected;
    } const cases[] = {{plain, 0}, {with_access, 1}, {with_default, 1}, {bare_dir, 0}};
    for (const Case &c : cases) {
        struct stat sb = lstat_of(c.path);
        EXPECT_EQ(file_has_acl(c.path.c_str(), &sb), c.expected) << c.path;
    }
}

// The answer is the ACL library's for every kind of ACL a file can carry.
TEST_F(FileHasAcl, AgreesWithTheAclLibrary) {
    struct Case {
        const char *name;
        bool directory;
        acl_type_t type;
        const char *text;  // null: no ACL set
    } const cases[] = {
        {"f-none", false, ACL_TYPE_ACCESS, nullptr},
        {"f-base", false, ACL_TYPE_ACCESS, "u::rw-,g::r--,o::r--"},
        {"f-mask", false, ACL_TYPE_ACCESS, "u::rw-,g::r--,m::r--,o::r--"},
        {"f-named", false, ACL_TYPE_ACCESS, extended},
        {"d-none", true, ACL_TYPE_ACCESS, nullptr},
        {"d-access", true, ACL_TYPE_ACCESS, extended},
        {"d-default-base", true, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::r-x"},
        {"d-default-named", true, ACL_TYPE_DEFAULT, extended},
    };
    for (const Case &c : cases) {
        const std::string path = c.directory ? make_dir(c.name) : make_file(c.name);
        if (c.text && !set_acl(path, c.type, c.text)) GTEST_SKIP() << "no ACL support in /tmp";
        struct stat sb = lstat_of(path);
        // The library's answer is the expected value, so the table lists no results; a negative
        // one would be an error and nothing to compare with.
        const int expected = acl_extended_file(path.c_str());
        ASSERT_GE(expected, 0) << c.name;
        EXPECT_EQ(file_has_acl(path.c_str(), &sb), expected) << c.name;
        // Asked relative to the directory; where the kernel can, with a path
        // that names nothing, so that an answer by path would differ.
        const int dir_fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir_fd, 0);
        const char *fallback = kernel_asks_relative() ? "/nonexistent/x" : path.c_str();
        EXPECT_EQ(file_has_acl_at(dir_fd, c.name, fallback, &sb), expected) << c.name;
        close(dir_fd);
    }
}

// Refuses the relative attribute calls (464 and 465 on every architecture)
// with EPERM, as a sandbox's filter does; false when it cannot.
bool refuse_relative_calls() {
    // The first statement loads the call number. A jump counts from the next statement, so 464
    // skips two and 465 skips one, both landing on the EPERM return; other numbers fall through to
    // the allow.
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 464, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 465, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    // The order matters: without privileges, the kernel accepts a filter only after no_new_privs
    // is set.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Once the relative call is refused, it is not made again and the answers
// come by path, the same as before.
TEST_F(FileHasAcl, RefusedRelativeCallsFallBackToThePath) {
    const std::string path = make_file("named");
    if (!set_acl(path, ACL_TYPE_ACCESS, extended)) GTEST_SKIP() << "no ACL support in /tmp";
    const struct stat sb = lstat_of(path);
    const int dir_fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    // An installed filter cannot be removed, so it goes into a child process and the remaining
    // tests keep their system calls. The child reports through its exit status and leaves with
    // _exit, which skips the parent's inherited exit handlers and buffered output.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!refuse_relative_calls()) _exit(10);
        // The relative call fails here, so an answer of 1 has to come from the path.
        if (file_has_acl_at(dir_fd, "named", path.c_str(), &sb) != 1) _exit(11);
        ssize_t answer = 0;
        if (getxattr_size_at(dir_fd, "named", "system.posix_acl_access", false, answer)) _exit(12);
        if (listxattr_at(dir_fd, "named", nullptr, 0, false, answer)) _exit(13);
        _exit(0);
    }
    close(dir_fd);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no system call filter here";
    // Exit codes 11 to 13 become checks 1 to 3; code 10, no filter, was skipped above.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at check " << WEXITSTATUS(status) - 10;
}

TEST_F(FileHasAcl, SymbolicLinkNeverHasAcl) {
    std::string target = make_file("target");
    if (!set_acl(target, ACL_TYPE_ACCESS, extended)) GTEST_SKIP() << "no ACL support in /tmp";
    std::string link = make_link("link", target);
    struct stat link_sb = lstat_of(link);
    // Both checks pass the same path, and only the status differs: the link's own mode gives 0,
    // the target's gives 1.
    EXPECT_EQ(file_has_acl(link.c_str(), &link_sb), 0);
    // Followed by the caller, the link answers for its target.
    struct stat target_sb {};
    ASSERT_EQ(stat(link.c_str(), &target_sb), 0);
    EXPECT_EQ(file_has_acl(link.c_str(), &target_sb), 1);
}

TEST_F(FileHasAcl, MissingFileIsAnError) {
    std::string path = dir_ + "/absent";
    struct stat sb {};
    // There is no file to take a status from, so the mode is made up as a regular file's, which
    // lets the lookup go ahead and fail with ENOENT.
    sb.st_mode = S_IFREG | 0644;
    errno = 0;
    EXPECT_EQ(file_has_acl(path.c_str(), &sb), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileHasAclUnsupported, ReturnsZeroAndKeepsErrno) {
    const char *path = "/proc/self/status";
    // errno is read only when the library call has failed. The test goes on just where that
    // failure is EOPNOTSUPP, the case it is about.
    if (acl_extended_file(path) >= 0 || errno != EOPNOTSUPP)
        GTEST_SKIP() << path << " does not refuse ACLs here";
    struct stat sb {};
    ASSERT_EQ(lstat(path, &sb), 0);
    errno = 0;
    EXPECT_EQ(file_has_acl(path, &sb), 0);
    EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST(AclAccessNontrivial, TellsNamedEntriesFromPermissionBits) {
    struct Case {
        const char *text;
        int expected;
    } const cases[] = {
        {"u::rw-,g::r--,o::r--", 0},
        {"u::rwx,g::---,o::---", 0},
        {"u::rw-,u:12345:r--,g::r--,m::r--,o::r--", 1},
        {"u::rw-,g::r--,g:54321:rwx,m::rwx,o::---", 1},
        // Only a mask is enough to leave the trivial case.
        {"u::rw-,g::r--,m::r--,o::r--", 1},
    };
    for (const Case &c : cases) {
        acl_t acl = acl_from_text(c.text);
        ASSERT_NE(acl, nullptr) << c.text;
        EXPECT_EQ(acl_access_nontrivial(acl), c.expected) << c.text;
        acl_free(acl);
    }
}

TEST(AclAccessNontrivial, EmptyAclIsTrivialAndInvalidOneFails) {
    acl_t empty = acl_init(0);
    ASSERT_NE(empty, nullptr);
    // An ACL without entries holds nothing beyond permission bits, so it gives 0, while a null one
    // gives -1.
    EXPECT_EQ(acl_access_nontrivial(empty), 0);
    acl_free(empty);
    EXPECT_EQ(acl_access_nontrivial(nullptr), -1);
}

}  // namespace
}  // namespace vek
