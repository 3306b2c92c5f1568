/*
 * Support code for end-to-end tests: it builds file trees in private temporary directories, runs a
 * program in a child process with controlled streams, environment and time limit, and compares the
 * resulting bytes with expected ones. A test fills a Fixture through chained calls, describes a
 * run in a Command and hands that to run(), which settles arguments and environment before
 * forking, collects output until the streams end or the deadline passes, and reaps the child into
 * a Result. The case tables build on this by extending a copy of a base Command for each case.
 * Problems are mostly recorded as non-fatal test failures, so callers still get an object they can
 * use.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#ifndef VEK_TEST_BIN_DIR
#error "VEK_TEST_BIN_DIR must name the directory of the built programs"
#endif

namespace vek::e2e {
namespace {

std::string temp_base() {
    // An empty TMPDIR counts as unset; otherwise the template would begin at the root directory.
    const char *tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A new private directory from PREFIX, made absolute and free of symlinks so
// that paths the program prints match the ones the test computes.
std::string make_temp_dir(const char *prefix) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and templ
    // then holds the real name.
    std::string templ = temp_base() + "/" + prefix + "XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::fprintf(stderr, "e2e harness: cannot make a directory like %s: %s\n", templ.c_str(),
                     std::strerror(errno));
        // The Fixture constructor has no way to report failure, and nothing can be built without a
        // root, so the whole test process ends here.
        std::abort();
    }
    char *real = realpath(templ.c_str(), nullptr);
    // If the path cannot be resolved, the name from mkdtemp stays in use.
    if (real) {
        templ = real;
        std::free(real);
    }
    return templ;
}

// Removes NAME (relative to PARENT) and everything below it without following
// symbolic links. Directories get owner permissions back first, so that modes
// set by a test never keep the tree alive.
bool remove_tree_at(int parent, const char *name) {
    struct stat st;
    // An entry that is already gone counts as removed.
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    // A symbolic link is unlinked itself, so whatever it points to outside the tree stays
    // untouched.
    if (!S_ISDIR(st.st_mode)) return unlinkat(parent, name, 0) == 0;
    // Listing the directory needs read permission, and removing its entries needs write and search
    // permission.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(parent, name, S_IRWXU, 0);
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // On success the stream owns fd and closedir closes it; only when fdopendir fails must fd be
    // closed by hand.
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // Read everything before removing, so removal cannot disturb the reading.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    bool ok = true;
    // The recursive call stands before "&& ok", so one failure does not stop the removal of the
    // remaining siblings. Names are resolved against the open directory, so the full path never
    // has to be put together, however deep the tree is; one descriptor stays open per level.
    for (const std::string &child : names)
        ok = remove_tree_at(dirfd(dir), child.c_str()) && ok;
    closedir(dir);
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

bool remove_tree(const std::string &path) {
    return remove_tree_at(AT_FDCWD, path.c_str());
}

// Reports a failed fixture step; ERR is the errno of the step.
void fixture_failure(const char *what, const std::string &rel, int err) {
    // The name goes through escaped(), so control bytes and invalid text in it stay readable in
    // the test log.
    ADD_FAILURE() << "fixture: cannot " << what << " \"" << escaped(rel)
                  << "\": " << std::strerror(err);
}

// write may take fewer bytes than offered, so the loop moves on by what was accepted. On false,
// errno holds the reason and part of the data may already be written.
bool write_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A descriptor closed when it goes out of scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held so far before taking the new one. Without an argument it only
    // closes, and calling it again does nothing because fd_ is then -1.
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// Moves FD above the standard descriptors (keeping it close-on-exec), so that
// placing the child's descriptors 0, 1 and 2 never overwrites a source.
int above_std(int fd) {
    // A failed open or dup passes through as a negative number, so callers can nest the call and
    // test the result once.
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    // Picks the lowest free descriptor from 3 up: given 1 with 3 free, the result is 3 and 1 is
    // closed.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

// Both ends are close-on-exec. The child's dup2 copies lose that flag, so just the descriptors
// placed as 0, 1 and 2 reach the program.
bool make_pipe(Fd &read_end, Fd &write_end) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(above_std(fds[0]));
    write_end.reset(above_std(fds[1]));
    return read_end.valid() && write_end.valid();
}

// Needed for the terminal pair: openpty takes no close-on-exec flag, and above_std sets it only on
// descriptors it has to move.
bool set_cloexec(int fd) {
    return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// A pseudo-terminal of the given size in raw mode: no newline translation, no
// echo, no line editing, so the master reads exactly what the program wrote.
bool make_terminal(Fd &master, Fd &slave, unsigned short rows, unsigned short cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    int m, s;
    if (openpty(&m, &s, nullptr, nullptr, &size) != 0) return false;
    master.reset(above_std(m));
    slave.reset(above_std(s));
    if (!master.valid() || !slave.valid()) return false;
    termios mode;
    if (tcgetattr(slave.get(), &mode) != 0) return false;
    cfmakeraw(&mode);
    return tcsetattr(slave.get(), TCSANOW, &mode) == 0 && set_cloexec(master.get()) &&
           set_cloexec(slave.get());
}

// Names for which Command::locale does not look into the directory of test locales.
bool is_builtin_locale(std::string_view name) {
    return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

// The pointers refer to the buffers of STRINGS, which must outlive them and stay unchanged
// meanwhile. The closing null is the end mark execve expects.
std::vector<char *> c_strings(std::vector<std::string> &strings) {
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec, so only async-signal-safe calls.
bool prepare_child(const char *cwd, bool on_terminal, int terminal, int in, int out, int err) {
    if (on_terminal) {
        // Only a session leader can acquire a controlling terminal, so setsid comes first. It also
        // makes the child a group leader, so kill(-pid) in run() works here just as it does after
        // setpgid.
        if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) return false;
    } else {
        setpgid(0, 0);  // its own group, so a timeout can kill all it started
    }
    // Dispositions and the mask survive exec: start clean.
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the test process beyond the three standard streams.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    if (dup2(in, STDIN_FILENO) < 0) return false;
    // A negative OUT asks for a program started with standard output closed. EBADF then means it
    // was closed already, which is just as good.
    if (out >= 0 ? dup2(out, STDOUT_FILENO) < 0 : close(STDOUT_FILENO) != 0 && errno != EBADF)
        return false;
    if (dup2(err, STDERR_FILENO) < 0) return false;
    // An empty CWD keeps the directory of the test process.
    return !*cwd || chdir(cwd) == 0;
}

// Sends errno through REPORT when the program cannot be started.
[[noreturn]] void start_child(const char *executable, char *const *argv, char *const *envp,
                              const char *cwd, bool on_terminal, int terminal, int in, int out,
                              int err, int report) {
    // execve returns only on failure, so a failed preparation and a failed exec both continue
    // below with errno set.
    if (prepare_child(cwd, on_terminal, terminal, in, out, err)) execve(executable, argv, envp);
    // Taken before write, which may change errno.
    const int e = errno;
    // An int is far below the size up to which pipe writes are atomic, so the parent reads either
    // the whole number or nothing.
    ssize_t ignored = write(report, &e, sizeof e);
    (void)ignored;
    // _exit skips exit handlers, static destructors and stdio flushing. With exit, the child would
    // print the parent's buffered output again and remove the shared directory of
    // copies_for_others.
    _exit(127);
}

// Prints one quoted piece per line, with the newline itself shown as an escape, so a missing final
// newline is visible: "a\nb" appears as "a\n" and then "b".
void print_block(std::ostream &os, std::string_view bytes) {
    if (bytes.empty()) {
        os << "    (empty)\n";
        return;
    }
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        // The piece includes its newline; the last one may have none and then runs to the end of
        // the bytes.
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        os << "    \"" << escaped(bytes.substr(0, end)) << "\"\n";
        bytes.remove_prefix(end);
    }
}

}  // namespace

std::string program(const char *name) {
    return std::string(VEK_TEST_BIN_DIR) + "/" + name;
}

namespace {

// True when a user that is neither the owner nor in the group may read
// PATH: every directory above it can be searched by others.
bool others_may_read(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IROTH)) return false;
    // Goes from the innermost directory outwards: for /a/b/c it tests /a/b, then /a. It stops at
    // the leading slash, so the root directory itself is not tested.
    for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1))
        if (stat(path.substr(0, slash).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    return true;
}

// Copies of the files that others cannot reach where the build put them
// (a checkout in a directory only its owner may search), in one directory
// of the process's, removed at its exit.
class Copies_for_others {
  public:
    // For the one static object this runs at process exit. The directory exists only if some file
    // had to be copied.
    ~Copies_for_others() {
        if (!dir_.empty()) remove_tree(dir_);
    }
    // PATH itself, or a copy of it readable and executable by anyone.
    std::string reachable(const std::string &path) {
        // This test uses no shared state, so it can stay outside the lock.
        if (others_may_read(path)) return path;
        // The lock covers creating the directory, the lookup and the choice of number, so two
        // threads cannot make two directories or give two copies the same name.
        const std::lock_guard<std::mutex> lock(mutex_);
        if (dir_.empty()) {
            // The directory starts out as 0700, which would shut out the very users the copies are
            // for; hence the chmod that follows.
            dir_ = make_temp_dir("vek-e2e-shared-");
            ::chmod(dir_.c_str(), 0755);
        }
        for (const auto &[from, to] : copies_)
            if (from == path) return to;
        // The running number keeps files with equal base names from different directories apart:
        // the first copy of x/a.so is named 0-a.so, and a following y/a.so becomes 1-a.so.
        const std::string copy =
            dir_ + "/" + std::to_string(copies_.size()) + "-" + path.substr(path.rfind('/') + 1);
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        // Inserting a stream buffer that yields no characters sets the fail bit of out, so an
        // empty source is reported as a failed copy too.
        out << in.rdbuf();
        // Closed before the check below, because an error in writing the last buffered bytes shows
        // only when they are flushed.
        out.close();
        if (!in || !out || ::chmod(copy.c_str(), 0755) != 0)
            ADD_FAILURE() << "cannot copy " << path << " to " << copy << " for other users";
        copies_.emplace_back(path, copy);
        return copy;
    }

  private:
    std::mutex mutex_;
    std::string dir_;
    // Pairs of original path and copy; the length of the list is also the number of the next copy.
    std::vector<std::pair<std::string, std::string>> copies_;
};

Copies_for_others copies_for_others;

}  // namespace

std::string shim(const char *name) {
    // The loader of a program run as another user must be able to open it.
    return copies_for_others.reachable(std::string(VEK_TEST_FAULT_DIR) + "/" + name + ".so");
}

// SPEC is taken by value, so the caller's command stays without the shim. Setting LD_PRELOAD here
// also makes wrap() leave the run alone.
Command with_shim(Command spec, const char *name) {
    spec.env("LD_PRELOAD", shim(name));
    // The AddressSanitizer runtime refuses to start when another library is loaded before it,
    // which is what LD_PRELOAD does; this option turns that check off.
    spec.env("ASAN_OPTIONS", "verify_asan_link_order=0");
    return spec;
}

// Root passes most permission checks, so tests of refused access need another user. As root the
// program is started through setpriv, which switches user and group and drops the supplementary
// groups first; otherwise it runs directly.
Command vek_unprivileged(const Fixture &fx) {
    Command spec(program("vek"));
    if (geteuid() == 0) {
        spec = Command("/usr/bin/setpriv");
        spec.args({"--reuid=65534", "--regid=65534", "--clear-groups", program("vek")});
    }
    // Set after the choice above, since assigning a new Command to spec would discard it.
    spec.cwd(fx.root());
    return spec;
}

timespec stamp(time_t sec, long nsec) {
    timespec ts{};
    ts.tv_sec = sec;
    ts.tv_nsec = nsec;
    return ts;
}

// Takes a calendar date with months from 1 to 12. timegm reads it as UTC whatever the TZ of the
// test process: utc(1970, 1, 1, 0, 0, 0, 0) fills in year 70 and month 0 and gives 0 seconds.
timespec utc(int year, int month, int day, int hour, int minute, int second, long nsec) {
    tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return stamp(timegm(&when), nsec);
}

// Fixture

Fixture::Fixture() : root_(make_temp_dir("vek-e2e-")) {
    // mkdtemp gives 0700; tests listing the root expect an ordinary directory.
    ::chmod(root_.c_str(), 0755);
}

// Restores directory permissions on the way down through remove_tree, so a test need not undo its
// own mode changes. Anything left behind fails the test.
Fixture::~Fixture() {
    if (!remove_tree(root_)) ADD_FAILURE() << "fixture: cannot remove " << root_;
}

// An empty REL names the root itself; anything else is joined to it with a slash.
std::string Fixture::path(std::string_view rel) const {
    if (rel.empty()) return root_;
    std::string full = root_;
    full += '/';
    full += rel;
    return full;
}

// Creates the directories leading to REL but not its last component: for "a/b/c" it makes "a" and
// "a/b". Those that exist already keep their modes.
bool Fixture::make_parents(const std::string &rel) {
    // The search starts at index 1, so a leading slash does not produce an empty parent name.
    for (size_t slash = rel.find('/', 1); slash != std::string::npos;
         slash = rel.find('/', slash + 1)) {
        // A repeated slash adds no new directory: in "a//b" the second slash is skipped after "a"
        // has been made.
        if (rel[slash - 1] == '/') continue;
        const std::string parent = rel.substr(0, slash);
        if (mkdir(path(parent).c_str(), 0700) == 0) {
            // The mode given to mkdir is cut by the umask, while chmod sets exactly 0755.
            if (!set_mode(parent, 0755)) return false;
        } else if (errno != EEXIST) {
            // A non-directory in the way also gives EEXIST and passes here; the caller's own step
            // then fails and reports it.
            fixture_failure("make directory", parent, errno);
            return false;
        }
    }
    return true;
}

// Applied as a separate step after creation, because chmod is not subject to the umask. Reports a
// failure itself, so callers need not.
bool Fixture::set_mode(const std::string &rel, mode_t mode) {
    if (::chmod(path(rel).c_str(), mode) == 0) return true;
    fixture_failure("change the mode of", rel, errno);
    return false;
}

// Common body of both file() forms and sparse_file(): create with 0600, let FILL write, close,
// then set MODE. The mode comes last because the umask would cut it at creation, and because
// writing can clear the set-user-ID and set-group-ID bits. WHAT completes the message if FILL or
// close fails.
Fixture &Fixture::regular_file(const std::string &rel, mode_t mode,
                               const std::function<bool(int fd)> &fill, const char *what) {
    if (!make_parents(rel)) return *this;
    // An existing file is emptied and reused. O_NOFOLLOW makes a symbolic link at this name an
    // error instead of writing through it.
    int fd = open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fixture_failure("create file", rel, errno);
        return *this;
    }
    bool ok = fill(fd);
    // Saved at once, since close may change errno.
    int err = errno;
    // Some file systems report a write error only at close. The first error is the one reported,
    // so this counts only if FILL succeeded.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) fixture_failure(what, rel, err);
    set_mode(rel, mode);
    return *this;
}

Fixture &Fixture::file(const std::string &rel, std::string_view content, mode_t mode) {
    return regular_file(
        rel, mode, [&](int fd) { return write_all(fd, content.data(), content.size()); },
        "write file");
}

// Writes real zero bytes, unlike sparse_file. A size of 70000 goes out as chunks of 65536 and
// 4464; a size of 0 writes nothing.
Fixture &Fixture::file(const std::string &rel, off_t size, mode_t mode) {
    return regular_file(
        rel, mode,
        [&](int fd) {
            static const char zeros[1 << 16] = {};
            for (off_t left = size; left > 0;) {
                size_t chunk = static_cast<size_t>(std::min<off_t>(left, sizeof zeros));
                if (!write_all(fd, zeros, chunk)) return false;
                left -= static_cast<off_t>(chunk);
            }
            return true;
        },
        "write file");
}

// Only the length is set and no data is written, so the file is one hole and a huge size takes
// hardly any space.
Fixture &Fixture::sparse_file(const std::string &rel, off_t size, mode_t mode) {
    return regular_file(
        rel, mode, [&](int fd) { return ftruncate(fd, size) == 0; }, "set the size of");
}

// A directory that exists already is accepted and gets the new mode. Where the mode denies write
// or search to its owner, entries inside must be created before this call unless the tests run as
// root.
Fixture &Fixture::dir(const std::string &rel, mode_t mode) {
    if (!make_parents(rel)) return *this;
    if (mkdir(path(rel).c_str(), 0700) != 0) {
        struct stat st;
        // Kept because lstat may overwrite errno, and the message should give the reason mkdir
        // failed.
        int err = errno;
        // lstat does not follow links, so a symbolic link to a directory is not taken for the
        // directory itself.
        if (err != EEXIST || lstat(path(rel).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            fixture_failure("make directory", rel, err);
            return *this;
        }
    }
    set_mode(rel, mode);
    return *this;
}

// TARGET is stored as written: it is not joined to the root and need not exist, so relative and
// dangling links can be made.
Fixture &Fixture::symlink(const std::string &rel, const std::string &target) {
    if (make_parents(rel) && ::symlink(target.c_str(), path(rel).c_str()) != 0)
        fixture_failure("make symbolic link", rel, errno);
    return *this;
}

// EXISTING is relative to the root and must have been made before. With flags 0, linkat links a
// symbolic link itself and not its target.
Fixture &Fixture::hardlink(const std::string &rel, const std::string &existing) {
    if (make_parents(rel) &&
        linkat(AT_FDCWD, path(existing).c_str(), AT_FDCWD, path(rel).c_str(), 0) != 0)
        fixture_failure("make hard link", rel, errno);
    return *this;
}

Fixture &Fixture::fifo(const std::string &rel, mode_t mode) {
    if (!make_parents(rel)) return *this;
    if (mkfifo(path(rel).c_str(), 0600) != 0)
        fixture_failure("make FIFO", rel, errno);
    else
        set_mode(rel, mode);
    return *this;
}

// Binding creates the entry in the file system and closing the descriptor leaves it there, so what
// remains is a socket file with nobody listening.
Fixture &Fixture::socket(const std::string &rel, mode_t mode) {
    if (!make_parents(rel)) return *this;
    const std::string full = path(rel);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating null. It has 108 bytes on Linux, so a path of 107
    // characters fits and one of 108 is refused.
    if (full.size() >= sizeof address.sun_path) {
        fixture_failure("bind socket", rel, ENAMETOOLONG);
        return *this;
    }
    std::memcpy(address.sun_path, full.c_str(), full.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fixture_failure("open socket for", rel, errno);
        return *this;
    }
    bool bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    int err = errno;
    close(fd);
    if (bound)
        set_mode(rel, mode);
    else
        fixture_failure("bind socket", rel, err);
    return *this;
}

// False without a recorded failure means that this environment cannot make devices, so a test can
// skip that part. Other errors are reported as well as returned.
bool Fixture::device(const std::string &rel, Device kind, unsigned major, unsigned minor,
                     mode_t mode) {
    if (geteuid() != 0 || !make_parents(rel)) return false;
    const mode_t type = kind == Device::character ? S_IFCHR : S_IFBLK;
    if (mknod(path(rel).c_str(), type | 0600, makedev(major, minor)) != 0) {
        // Root without the capability, as in many containers.
        if (errno == EPERM) return false;
        fixture_failure("make device", rel, errno);
        return false;
    }
    return set_mode(rel, mode);
}

Fixture &Fixture::chmod(const std::string &rel, mode_t mode) {
    set_mode(rel, mode);
    return *this;
}

// Sets both times in one call, on a link itself and not its target. Creating or removing an entry
// updates the times of its directory, so directories must get theirs after their contents are
// complete.
Fixture &Fixture::times(const std::string &rel, timespec atime, timespec mtime) {
    const timespec both[2] = {atime, mtime};
    if (utimensat(AT_FDCWD, path(rel).c_str(), both, AT_SYMLINK_NOFOLLOW) != 0)
        fixture_failure("set the times of", rel, errno);
    return *this;
}

// Command

Command::Command(std::string executable) : executable_(std::move(executable)) {}

// Besides replacing the default argv[0], a name set here keeps wrap() from wrapping the run.
Command &Command::argv0(std::string name) {
    argv0_ = std::move(name);
    return *this;
}

Command &Command::arg(std::string argument) {
    args_.push_back(std::move(argument));
    return *this;
}

Command &Command::args(std::initializer_list<std::string> arguments) {
    args_.insert(args_.end(), arguments.begin(), arguments.end());
    return *this;
}

Command &Command::args(std::span<const std::string> arguments) {
    args_.insert(args_.end(), arguments.begin(), arguments.end());
    return *this;
}

Command &Command::cwd(std::string dir) {
    cwd_ = std::move(dir);
    return *this;
}

// Only records the change; environment() applies them in call order, so the last one for a name
// wins.
Command &Command::env(std::string name, std::string value) {
    env_changes_.emplace_back(std::move(name), std::move(value));
    return *this;
}

// nullopt marks removal, which differs from setting a variable to an empty value.
Command &Command::unset(std::string name) {
    env_changes_.emplace_back(std::move(name), std::nullopt);
    return *this;
}

// A locale other than the built-in ones must exist in the test locales. A missing one is reported
// here, because a program whose setlocale fails would carry on in the C locale and produce
// puzzling differences.
Command &Command::locale(std::string name) {
    if (!is_builtin_locale(name)) {
        const std::string dir = locale_dir();
        struct stat st;
        if (dir.empty())
            ADD_FAILURE() << "locale " << name
                          << ": LOCPATH does not name the test locales; run the tests through "
                             "ctest, or set LOCPATH to the build's test-locales directory";
        else if (name.find('/') != std::string::npos ||
                 stat((dir + "/" + name + "/LC_CTYPE").c_str(), &st) != 0)
            ADD_FAILURE() << "locale " << name << " is not among the test locales in " << dir
                          << "; the build makes those listed in CMakeLists.txt";
        // The child inherits nothing from the test's environment, so LOCPATH has to be passed on
        // explicitly.
        env("LOCPATH", dir);
    }
    // Replaces the LC_ALL=C that environment() starts with.
    return env("LC_ALL", std::move(name));
}

Command &Command::stdout_to(Stdout where) {
    stdout_ = where;
    return *this;
}

// Puts standard output on a pseudo-terminal of this size; run() refuses to combine that with
// stdout_to another target.
Command &Command::terminal(unsigned short rows, unsigned short cols) {
    terminal_ = true;
    rows_ = rows;
    cols_ = cols;
    return *this;
}

Command &Command::stdin_on_terminal() {
    stdin_on_terminal_ = true;
    return *this;
}

Command &Command::stderr_on_terminal() {
    stderr_on_terminal_ = true;
    return *this;
}

// The limit covers the time from the successful exec to the end of the program's output.
Command &Command::timeout(std::chrono::milliseconds limit) {
    timeout_ = limit;
    return *this;
}

// run() sends SIG once, when the standard output collected so far contains SEEN. On a terminal
// that includes standard error, if it is sent there too.
Command &Command::signal_after(std::string seen, int sig) {
    signal_seen_ = std::move(seen);
    signal_ = sig;
    return *this;
}

std::vector<std::string> Command::argv() const {
    std::vector<std::string> all;
    // The default is the base name, "vek" for "/x/bin/vek"; with no slash, rfind gives npos, and
    // npos + 1 wraps to 0, which keeps the whole name.
    all.push_back(argv0_ ? *argv0_ : executable_.substr(executable_.rfind('/') + 1));
    all.insert(all.end(), args_.begin(), args_.end());
    return all;
}

// Builds the environment from fixed defaults and not from the test process, so a developer's
// settings cannot change results. The recorded changes then apply in order, and each name stays
// unique: env("TZ", "A") followed by unset("TZ") leaves no TZ at all.
std::vector<std::string> Command::environment() const {
    std::vector<std::pair<std::string, std::string>> vars = {
        {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}, {"TZ", "UTC"}};
#ifdef VEK_TEST_THREADS
    // The threads this build's suite lists with.
    vars.emplace_back("VEK_THREADS", VEK_TEST_THREADS);
#endif
    for (const auto &change : env_changes_) {
        // Plain references, not a structured binding: clang 14 cannot capture
        // a binding in a lambda.
        const std::string &name = change.first;
        const std::optional<std::string> &value = change.second;
        auto same = [&name](const auto &var) { return var.first == name; };
        auto it = std::find_if(vars.begin(), vars.end(), same);
        if (!value) {
            if (it != vars.end()) vars.erase(it);
        } else if (it != vars.end()) {
            it->second = *value;
        } else {
            vars.emplace_back(name, *value);
        }
    }
    std::vector<std::string> all;
    for (const auto &[name, value] : vars)
        all.push_back(name + "=" + value);
    return all;
}

namespace {

// VEK_TEST_WRAPPER, when set, is a command (words split at spaces, the first
// an absolute path) that runs each built program, e.g. valgrind. The program
// is then named without its directory and found through PATH, so that its
// messages still begin with that name; a run with an argv[0] or an
// LD_PRELOAD of its own is not wrapped. A wrapped run gets ten times the time.
bool wrap(std::string &executable, std::vector<std::string> &argv, std::vector<std::string> &envp,
          std::chrono::milliseconds &timeout, const std::optional<std::string> &argv0,
          const std::vector<std::pair<std::string, std::optional<std::string>>> &env_changes) {
    const char *wrapper = std::getenv("VEK_TEST_WRAPPER");
    const std::string bin_dir = VEK_TEST_BIN_DIR;
    // The directory is compared together with its slash, so a sibling directory whose name merely
    // starts the same does not match.
    if (!wrapper || !*wrapper || argv0 ||
        executable.compare(0, bin_dir.size() + 1, bin_dir + "/") != 0)
        return false;
    for (const auto &change : env_changes)
        if (change.first == "LD_PRELOAD") return false;
    std::vector<std::string> words;
    std::istringstream in(wrapper);
    for (std::string w; in >> w;)
        words.push_back(w);
    // With the wrapper "/usr/bin/valgrind -q" and the arguments {vek, -l}, the result is
    // {/usr/bin/valgrind, -q, vek, -l}.
    argv.insert(argv.begin(), words.begin(), words.end());
    executable = words[0];
    bool path_set = false;
    for (std::string &e : envp)
        if (e.compare(0, 5, "PATH=") == 0) {
            // Inserted right after the five characters "PATH=", so the built program is found
            // before an installed one of the same name.
            e.insert(5, bin_dir + ":");
            path_set = true;
        }
    if (!path_set) envp.push_back("PATH=" + bin_dir);
    timeout *= 10;
    return true;
}

}  // namespace

// Runs SPEC to its end and returns what it wrote and how it ended. Failures of the harness itself
// are recorded in the test, and the caller still gets a Result.
Result run(const Command &spec) {
    Result result;
    // For runs that never start: records the failure and returns status 127 with the reason as
    // error output.
    auto refuse = [&result](const std::string &why) {
        ADD_FAILURE() << "run: " << why;
        result.status = 127;
        result.err = why;
        return result;
    };
    if ((spec.stdin_on_terminal_ || spec.stderr_on_terminal_) && !spec.terminal_)
        return refuse("standard input or error on a terminal needs terminal()");
    if (spec.terminal_ && spec.stdout_ != Stdout::pipe)
        return refuse("standard output is either on the terminal or elsewhere, not both");

    std::vector<std::string> argv = spec.argv();
    std::vector<std::string> envp = spec.environment();
    std::string executable = spec.executable_;
    std::chrono::milliseconds timeout = spec.timeout_;
    wrap(executable, argv, envp, timeout, spec.argv0_, spec.env_changes_);
    // Made only after wrap(), which may reallocate both vectors, and before fork, because the
    // child must not allocate memory.
    std::vector<char *> argv_c = c_strings(argv);
    std::vector<char *> envp_c = c_strings(envp);

    // Each descriptor is owned by an Fd, so the early returns below close whatever has been opened
    // so far.
    Fd master, slave, out_read, out_write, err_read, err_write, report_read, report_write;
    Fd null_in(above_std(open("/dev/null", O_RDONLY | O_CLOEXEC)));
    Fd full_out;
    bool ready = null_in.valid() && make_pipe(report_read, report_write);
    if (spec.terminal_) ready = ready && make_terminal(master, slave, spec.rows_, spec.cols_);
    if (!spec.terminal_ && spec.stdout_ == Stdout::pipe)
        ready = ready && make_pipe(out_read, out_write);
    if (spec.stdout_ == Stdout::dev_full) {
        full_out.reset(above_std(open("/dev/full", O_WRONLY | O_CLOEXEC)));
        ready = ready && full_out.valid();
    }
    if (!spec.stderr_on_terminal_) ready = ready && make_pipe(err_read, err_write);
    if (!ready) return refuse(std::string("cannot set up the streams: ") + std::strerror(errno));

    const int in = spec.stdin_on_terminal_ ? slave.get() : null_in.get();
    // -1 tells prepare_child to close standard output.
    const int out = spec.terminal_                     ? slave.get()
                    : spec.stdout_ == Stdout::pipe     ? out_write.get()
                    : spec.stdout_ == Stdout::dev_full ? full_out.get()
                                                       : -1;
    const int err = spec.stderr_on_terminal_ ? slave.get() : err_write.get();

    const pid_t pid = fork();
    if (pid < 0) return refuse(std::string("fork: ") + std::strerror(errno));
    if (pid == 0)
        start_child(executable.c_str(), argv_c.data(), envp_c.data(), spec.cwd_.c_str(),
                    spec.terminal_, slave.get(), in, out, err, report_write.get());

    // Only the child may hold the writing ends, or the reading never ends.
    slave.reset();
    out_write.reset();
    err_write.reset();
    report_write.reset();
    null_in.reset();
    full_out.reset();

    // The report pipe closes at a successful exec or carries its errno.
    int start_errno = 0;
    ssize_t got;
    do
        got = read(report_read.get(), &start_errno, sizeof start_errno);
    while (got < 0 && errno == EINTR);
    // A whole number means the child failed before or at exec. It is reaped here because this
    // return bypasses the waitpid at the end. An end of file instead means that exec succeeded and
    // closed the pipe.
    if (got == static_cast<ssize_t>(sizeof start_errno)) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return refuse("cannot start " + spec.executable_ + ": " + std::strerror(start_errno));
    }

    // On a terminal, whatever the program writes there arrives through the master and ends up in
    // result.out, including standard error if it was sent there.
    Fd &out_fd = spec.terminal_ ? master : out_read;
    // The steady clock keeps the limit correct even if the system time is changed during a run.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Without a text to wait for, the signal counts as already sent.
    bool signal_sent = !spec.signal_seen_;
    // The terminal stays open until the program is reaped: closing the master
    // while it is still exiting would hang it up.
    bool out_done = false;
    char buffer[1 << 16];
    // Lasts until each watched stream has ended. A background process that keeps a pipe open
    // therefore holds the run until the deadline, even if the program itself has exited.
    while ((out_fd.valid() && !out_done) || err_read.valid()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timed_out = true;
            // The group includes helpers the program started. The second kill covers a program
            // that has moved itself to another group.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        // The three arrays run in parallel: entry i gives the descriptor to watch, its owner and
        // the string that receives its bytes. A stream that has ended is left out, so count is 1
        // or 2.
        pollfd watched[2];
        Fd *sources[2];
        std::string *sinks[2];
        nfds_t count = 0;
        if (out_fd.valid() && !out_done) {
            watched[count] = {out_fd.get(), POLLIN, 0};
            sources[count] = &out_fd;
            sinks[count++] = &result.out;
        }
        if (err_read.valid()) {
            watched[count] = {err_read.get(), POLLIN, 0};
            sources[count] = &err_read;
            sinks[count++] = &result.err;
        }
        // When poll times out, the revents fields stay 0, nothing is read, and the next pass sees
        // the expired deadline. The wait is capped because poll takes an int.
        const int ready_count =
            poll(watched, count, static_cast<int>(std::min<long>(left, INT_MAX)));
        if (ready_count < 0) {
            if (errno == EINTR) continue;
            ADD_FAILURE() << "run: poll: " << std::strerror(errno);
            kill(-pid, SIGKILL);
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // A hang-up or error also sets revents; the read below then returns the remaining
            // data, the end of the file or the error.
            if (watched[i].revents == 0) continue;
            const ssize_t n = read(watched[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno == EIO) {
                // EIO: the terminal's last slave descriptor was closed.
                if (sources[i] == &master)
                    out_done = true;
                else
                    sources[i]->reset();
            } else if (errno != EINTR && errno != EAGAIN) {
                ADD_FAILURE() << "run: read: " << std::strerror(errno);
                // Dropping the source lets the loop end instead of meeting the same error again.
                sources[i]->reset();
            }
        }
        // Searches all output so far and not just the last read, so a text that arrives split,
        // such as "rea" and then "dy", is still found.
        if (!signal_sent && !result.out.empty() &&
            result.out.find(*spec.signal_seen_) != std::string::npos) {
            // Goes to the program alone, not to its group.
            kill(pid, spec.signal_);
            signal_sent = true;
        }
    }

    int status = 0;
    // However the loop ended, the child is reaped here, so no zombie is left for later tests.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "run: waitpid: " << std::strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

// GoogleTest finds this function by its name and argument type and uses it to show a Result in
// failed assertions.
void PrintTo(const Result &result, std::ostream *os) {
    *os << "\n  ";
    if (result.timed_out) *os << "timed out, ";
    if (result.signaled)
        *os << "killed by signal " << result.signal << " (" << strsignal(result.signal) << ")";
    else
        *os << "exit status " << result.status;
    *os << "\n  stdout (" << result.out.size() << " bytes):\n";
    print_block(*os, result.out);
    *os << "  stderr (" << result.err.size() << " bytes):\n";
    print_block(*os, result.err);
}

std::ostream &operator<<(std::ostream &os, const Result &result) {
    PrintTo(result, &os);
    return os;
}

// Tables of cases

namespace {

// WORD as it could be typed to a shell: bare when that is unambiguous,
// otherwise in double quotes with every unusual byte escaped.
std::string shown_word(std::string_view word) {
    // An empty word is not bare, so it shows as a pair of quotes instead of vanishing. The cast is
    // needed because isalnum is undefined for negative char values.
    const bool bare = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("%+,-./:=@^_", c);
    });
    if (bare) return std::string(word);
    std::string shown(1, '"');
    shown += escaped(word);
    shown += '"';
    return shown;
}

// The case's own variables and the whole command line, built by appending
// (g++ 12 warns wrongly about "..." + std::string).
std::string describe(const Case &c, const Command &spec) {
    // Gives, for example: LC_ALL=C vek -l "a b". Variables set in the base command are not shown.
    std::string shown;
    for (const auto &var : c.env)
        shown.append(var.first).append("=").append(shown_word(var.second)).append(" ");
    const std::vector<std::string> argv = spec.argv();
    for (std::size_t i = 0; i < argv.size(); i++)
        shown.append(i ? " " : "").append(shown_word(argv[i]));
    return shown;
}

void check_stream(const std::string &label, const char *stream, const std::string &expected,
                  const std::string &actual) {
    // The stream's name stands in for both expressions, so the message reads "Expected standard
    // output" and "Actual standard output".
    const ::testing::AssertionResult same = bytes_equal(stream, stream, expected, actual);
    if (!same) ADD_FAILURE() << label << "\n" << same.message();
}

// Works on a copy of BASE, so cases do not affect one another. The case's variables are added last
// and override those of BASE; its arguments come before OPERANDS.
void check_case(const std::string &label, const Command &base, const Case &c,
                const std::vector<std::string> &operands) {
    Command spec = base;
    for (const auto &var : c.env)
        spec.env(var.first, var.second);
    spec.args(c.args).args(operands);
    const std::string what = label + describe(c, spec);
    const Result r = run(spec);
    // The three checks are independent and non-fatal, so one run shows every difference.
    check_stream(what, "standard output", c.out, r.out);
    check_stream(what, "standard error", c.err, r.err);
    if (r.status != c.status)
        ADD_FAILURE() << what << "\nExpected exit status " << c.status << ", got:" << r;
}

}  // namespace

void expect_cases(const Command &base, std::span<const Case> cases,
                  const std::vector<std::string> &operands) {
    // Cases are numbered from 1 in the label, so the first of three reads "case 1 of 3".
    for (std::size_t i = 0; i < cases.size(); i++)
        check_case("case " + std::to_string(i + 1) + " of " + std::to_string(cases.size()) + ": ",
                   base, cases[i], operands);
}

void expect_cases(const Command &base, std::initializer_list<Case> cases,
                  const std::vector<std::string> &operands) {
    // The span refers to the list's own array, which lives until the caller's full expression
    // ends, so it stays valid throughout this call.
    expect_cases(base, std::span<const Case>(cases.begin(), cases.size()), operands);
}

void expect_case(const Command &base, const Case &c, const std::vector<std::string> &operands) {
    check_case("", base, c, operands);
}

// Returns the names unsorted, as readdir delivers them, so that a test can predict output that
// follows directory order. With HIDDEN_TOO the entries "." and ".." are included.
std::vector<std::string> directory_order(const std::string &dir, bool hidden_too) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) {
        ADD_FAILURE() << "cannot open " << escaped(dir) << ": " << std::strerror(errno);
        return names;
    }
    while (const dirent *e = readdir(d))
        if (hidden_too || e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

// Locales

std::string locale_dir() {
    // An unset variable gives an empty string, which Command::locale reports as missing test
    // locales.
    const char *dir = std::getenv("LOCPATH");
    return dir ? dir : "";
}

// Expected output

std::string text(std::string_view raw) {
    // Drops a single newline so that a raw string literal can begin on its own line: "\na\n"
    // becomes "a\n", while "\n\na" keeps one and becomes "\na".
    if (!raw.empty() && raw.front() == '\n') raw.remove_prefix(1);
    return std::string(raw);
}

// END follows each line including the last, so an empty list gives an empty string. It may be a
// null byte for null-terminated output.
std::string lines(std::initializer_list<std::string_view> each, char end) {
    std::string all;
    for (std::string_view line : each) {
        all += line;
        all += end;
    }
    return all;
}

std::string lines(std::span<const std::string> each) {
    std::string all;
    for (const std::string &line : each) {
        all += line;
        all += '\n';
    }
    return all;
}

std::vector<std::string> hostile_names() {
    std::vector<std::string> names;
    // A null byte and a slash cannot occur in a file name, which leaves 254 byte values. The
    // leading "n" keeps each name distinct from special ones such as "." and from options.
    for (int b = 1; b < 256; b++)
        if (b != '/') names.push_back(std::string("n") + static_cast<char>(b));
    for (const char *odd :
         {"\xff\xfe", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82z", "\xf4\x90\x80\x80", "a\xc3(",
          "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x80\xa8\xc2\x85\x7f"})
        names.emplace_back(odd);
    return names;
}

// Backslash and quote are escaped too, so different inputs never look the same when shown.
std::string escaped(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : bytes) {
        // Shifting a negative char would give an index outside the hex table, hence the unsigned
        // value.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                shown += "\\\\";
                break;
            case '"':
                shown += "\\\"";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\r':
                shown += "\\r";
                break;
            default:
                if (u >= 0x20 && u < 0x7f) {
                    shown += c;
                } else {
                    shown += "\\x";
                    // Always two digits: byte 0x1b has the halves 1 and 11 and appears as \x1b.
                    shown += hex[u >> 4];
                    shown += hex[u & 0xf];
                }
        }
    }
    return shown;
}

::testing::AssertionResult bytes_equal(const char *expected_expr, const char *actual_expr,
                                       std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    // The form of mismatch with both ends stops at the shorter text, so if one is a prefix of the
    // other, the difference lies at the shorter one's length.
    const size_t at = static_cast<size_t>(
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin());
    const std::string_view before = expected.substr(0, at);
    const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const size_t line_start = before.rfind('\n');
    const size_t column = line_start == std::string_view::npos ? at + 1 : at - line_start;
    // Built by appending: g++ 12 warns wrongly about "..." + std::string here.
    auto byte_at = [at](std::string_view s) {
        // One text may already be over at the point of difference, so there is no byte to show for
        // it.
        if (at >= s.size()) return std::string("the end");
        std::string shown(1, '"');
        shown += escaped(s.substr(at, 1));
        shown += '"';
        return shown;
    };

    std::ostringstream os;
    os << "Expected " << expected_expr << " (" << expected.size() << " bytes):\n";
    print_block(os, expected);
    os << "Actual " << actual_expr << " (" << actual.size() << " bytes):\n";
    print_block(os, actual);
    os << "First difference at byte " << at << " (line " << line << ", column " << column
       << "): expected " << byte_at(expected) << ", got " << byte_at(actual);
    return ::testing::AssertionFailure() << os.str();
}

}  // namespace vek::e2e
