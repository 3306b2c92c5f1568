// End-to-end test harness. Fixture builds a file tree with exact modes, time
// stamps, links, special files and names of any bytes in a fresh temporary
// directory, and removes it afterwards. Command describes one start of a program
// (exact argv, working directory, an environment built from scratch, chosen
// standard streams, optionally a pseudo-terminal of a given size) and run()
// performs it, returning both outputs and how the program ended. A table of
// Case records, run by expect_cases(), checks many such runs at once, each one
// byte for byte on both outputs and the exit status. Locales beyond C and
// C.UTF-8 come from the directory the build made them in, which the test
// runner passes as LOCPATH. EXPECT_BYTES_EQ compares exactly and shows
// differences byte by byte.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek::e2e {

// VEK_TEST_BIN_DIR "/" NAME, for the built programs "vek", "vekcol" and "veklong".
std::string program(const char *name);

// A time stamp of SEC seconds and NSEC nanoseconds since the epoch.
timespec stamp(time_t sec, long nsec = 0);
// A time stamp given as a UTC calendar date; MONTH counts from 1.
timespec utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             long nsec = 0);

enum class Device { character, block };

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds at
// destruction, even where modes forbid reading or writing. The builders take
// paths relative to the root (any bytes but NUL), make missing parents with
// mode 0755, set the mode given with chmod after creation so the umask does not
// matter, and mark the test failed, naming the path and the reason, when a step
// fails. Creating an entry changes its directory's times: set times last.
class Fixture {
  public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    // The absolute, symlink-free root.
    const std::string &root() const { return root_; }
    // The absolute path of REL; the root for an empty REL.
    std::string path(std::string_view rel = {}) const;

    // A regular file holding CONTENT, replacing any earlier one.
    Fixture &file(const std::string &rel, std::string_view content = {}, mode_t mode = 0644);
    // A regular file of SIZE zero bytes, all written, so its blocks are allocated.
    Fixture &file(const std::string &rel, off_t size, mode_t mode = 0644);
    // A regular file of SIZE bytes with no data blocks, for sizes too big to write.
    Fixture &sparse_file(const std::string &rel, off_t size, mode_t mode = 0644);
    // A directory; an existing one just gets MODE.
    Fixture &dir(const std::string &rel, mode_t mode = 0755);
    Fixture &symlink(const std::string &rel, const std::string &target);
    // A new name REL for the existing entry EXISTING (relative to the root too).
    Fixture &hardlink(const std::string &rel, const std::string &existing);
    Fixture &fifo(const std::string &rel, mode_t mode = 0644);
    // A socket file left behind by binding a Unix socket and closing it.
    Fixture &socket(const std::string &rel, mode_t mode = 0755);
    // False without the privilege to make device files (the test then skips);
    // other failures also fail the test.
    bool device(const std::string &rel, Device kind, unsigned major, unsigned minor,
                mode_t mode = 0644);
    // Follows a symbolic link, as links have no mode of their own.
    Fixture &chmod(const std::string &rel, mode_t mode);
    // Access and modification times of REL itself, never of a link's target.
    Fixture &times(const std::string &rel, timespec atime, timespec mtime);
    Fixture &times(const std::string &rel, timespec both) { return times(rel, both, both); }

  private:
    // Creates REL afresh, fills it through FILL (false with errno set on
    // failure, reported as WHAT) and gives it MODE.
    Fixture &regular_file(const std::string &rel, mode_t mode,
                          const std::function<bool(int fd)> &fill, const char *what);
    bool make_parents(const std::string &rel);
    bool set_mode(const std::string &rel, mode_t mode);

    std::string root_;
};

// Where the child's standard output goes when it is not on a terminal.
enum class Stdout { pipe, dev_full, closed };

struct Result {
    std::string out, err;
    int status = -1;  // the exit code; -1 when the program did not exit
    bool signaled = false;
    int signal = 0;
    bool timed_out = false;  // killed with SIGKILL after the time limit
};

void PrintTo(const Result &result, std::ostream *os);
std::ostream &operator<<(std::ostream &os, const Result &result);

// One start of a program. By default: argv[0] is the executable's last
// component, the working directory is the test's own, the environment holds
// only PATH=/usr/bin:/bin, LC_ALL=C and TZ=UTC (and VEK_THREADS when the
// build sets the threads its suite lists with), standard input is /dev/null,
// standard output and standard error are captured through pipes, and the
// program is killed after 20 seconds.
class Command {
  public:
    explicit Command(std::string executable);

    Command &argv0(std::string name);
    Command &arg(std::string argument);
    Command &args(std::initializer_list<std::string> arguments);
    Command &args(std::span<const std::string> arguments);
    Command &cwd(std::string dir);
    // Sets or replaces one variable, defaults included.
    Command &env(std::string name, std::string value);
    // Removes one variable, defaults included.
    Command &unset(std::string name);
    // LC_ALL=NAME, with LOCPATH=locale_dir() unless NAME is built in (C, POSIX,
    // C.UTF-8). Fails the test, naming the locale, when it is not there.
    Command &locale(std::string name);
    Command &stdout_to(Stdout where);
    // Standard output on a new pseudo-terminal of ROWS x COLS that is the
    // program's controlling terminal, in raw mode so bytes pass unchanged.
    // Standard input and standard error join it only when asked; stdout_to()
    // does not apply.
    Command &terminal(unsigned short rows, unsigned short cols);
    Command &stdin_on_terminal();
    Command &stderr_on_terminal();
    Command &timeout(std::chrono::milliseconds limit);
    // Sends SIG to the program once its standard output contains SEEN (any
    // output when SEEN is empty).
    Command &signal_after(std::string seen, int sig);

    // What the program gets: its argv and its environment ("NAME=value").
    std::vector<std::string> argv() const;
    std::vector<std::string> environment() const;

  private:
    friend Result run(const Command &spec);

    std::string executable_;
    std::optional<std::string> argv0_;
    std::vector<std::string> args_;
    std::string cwd_;
    std::vector<std::pair<std::string, std::optional<std::string>>> env_changes_;
    Stdout stdout_ = Stdout::pipe;
    bool terminal_ = false;
    unsigned short rows_ = 0, cols_ = 0;
    bool stdin_on_terminal_ = false, stderr_on_terminal_ = false;
    std::chrono::milliseconds timeout_{20000};
    std::optional<std::string> signal_seen_;
    int signal_ = 0;
};

// vek working in FX's root. Permissions do not stop root, so as root it runs
// as nobody (through setpriv), which cannot open closed directories.
Command vek_unprivileged(const Fixture &fx);

// VEK_TEST_FAULT_DIR "/" NAME ".so", for the LD_PRELOAD shims "fail_alloc",
// "fail_readdir" and "slow_queries" of tests/fault; where other users cannot
// read it (a build under a directory only its owner may search), a copy
// that anyone can, so that vek_unprivileged() runs load it too.
std::string shim(const char *name);
// SPEC with the shim NAME preloaded; a sanitizer build, which insists on
// coming first among the libraries loaded, is told to allow it.
Command with_shim(Command spec, const char *name);

// Starts the program, reads both outputs until they close and waits for it.
// A program that cannot be started fails the test and yields status 127.
Result run(const Command &spec);

// Variables to set, in order: {{"NAME", "value"}, ...}.
using Env = std::vector<std::pair<std::string, std::string>>;

// One run in a table of cases: the arguments that follow the command's own,
// what standard output and standard error must hold exactly, the exit status,
// and variables set on top of the command's environment.
struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err = {};
    int status = 0;
    Env env = {};
};

// Runs BASE once for each case, with the case's environment and arguments
// followed by OPERANDS, and expects the case's outputs and status exactly. A
// failure names the case by its number, environment and command line.
void expect_cases(const Command &base, std::span<const Case> cases,
                  const std::vector<std::string> &operands = {});
void expect_cases(const Command &base, std::initializer_list<Case> cases,
                  const std::vector<std::string> &operands = {});
// The same for a single case.
void expect_case(const Command &base, const Case &c, const std::vector<std::string> &operands = {});

// The directory of the locales the build made for the tests (such as
// "en_US.UTF-8" or "zh_CN.GB18030"): the test's own LOCPATH, or empty.
std::string locale_dir();

// The names in DIR in the order its directory stream returns them, which is
// the order of an unsorted listing; "." and ".." and other hidden names only
// when HIDDEN_TOO is set.
std::vector<std::string> directory_order(const std::string &dir, bool hidden_too = false);

// Names no tool should mangle: "n" followed by each byte from 1 to 255 but
// '/', and names that are not valid UTF-8 (overlong, surrogate, truncated,
// past U+10FFFF) or hold characters written escaped in text formats.
std::vector<std::string> hostile_names();

// Expected output written as a raw string literal that starts on the line
// after R"( : drops that one leading newline.
std::string text(std::string_view raw);
// Each line followed by a newline, or by END.
std::string lines(std::initializer_list<std::string_view> each, char end = '\n');
std::string lines(std::span<const std::string> each);
// BYTES as a C-like string body: printable ASCII as is, \\ \" \n \t \r, and
// \xHH for every other byte.
std::string escaped(std::string_view bytes);

// A gtest predicate-formatter: exact equality, reporting both sides line by
// line, escaped, and where they first differ.
::testing::AssertionResult bytes_equal(const char *expected_expr, const char *actual_expr,
                                       std::string_view expected, std::string_view actual);

}  // namespace vek::e2e

#define EXPECT_BYTES_EQ(expected, actual) \
    EXPECT_PRED_FORMAT2(::vek::e2e::bytes_equal, expected, actual)
#define ASSERT_BYTES_EQ(expected, actual) \
    ASSERT_PRED_FORMAT2(::vek::e2e::bytes_equal, expected, actual)
