// Output and input that fail: a full device, a closed standard output or
// standard error, pipes whose reader goes away early, with the broken-pipe
// signal at its default or ignored; directories whose reading or closing
// fails; and every allocation of a listing failing in turn, also while
// worker threads do part of the listing.
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Runs vek (as "vek") from bash after the shell commands SETUP, which
// arrange its streams and signals; the program replaces the shell.
Command vek_after(const Fixture &fx, const std::string &setup,
                  const std::vector<std::string> &args) {
    Command spec("/bin/bash");
    spec.cwd(fx.root()).args({"-c", setup + "; exec -a vek \"$0\" \"$@\"", program("vek")});
    for (const auto &a : args)
        spec.arg(a);
    return spec;
}

// A directory whose one-per-line listing (about 200 KB) outgrows the output
// buffer and a pipe's capacity together, so that a reader that leaves early
// is noticed while the listing is still being written.
void make_big_directory(Fixture &fx) {
    for (int i = 0; i < 3000; i++)
        fx.file("big/" + std::to_string(100000 + i) + std::string(60, 'x'));
}

TEST(WriteFaults, StatusAndDiagnostics) {
    Fixture fx;
    fx.file("d/a").file("d/b").dir("d/sub").file("loop/x").symlink("loop/up", "..");
    make_big_directory(fx);
    const std::string full = "exec >/dev/full";
    const std::string closed = "exec >&-";
    const std::string gone = "trap '' PIPE; exec > >(:); wait $!";
    const std::string early_ignored = "trap '' PIPE; exec > >(head -c 1000 >/dev/null)";
    const std::string early_default = "trap - PIPE; exec > >(head -c 1000 >/dev/null)";
    const std::string no_space = "vek: write error: No space left on device\n";
    const std::string bad_fd = "vek: write error: Bad file descriptor\n";
    const std::string broken = "vek: write error: Broken pipe\n";
    struct Case {
        std::string setup;
        std::vector<std::string> args;
        std::string err;
        int status;  // -1: ended by SIGPIPE
    } const cases[] = {
        {full, {"d"}, no_space, 2},
        // The colour tear-down flushes before the exit-time check: its
        // failure's reason still reaches the message.
        {full, {"--color=always", "d"}, no_space, 2},
        {full, {"--color=always", "-R", "d"}, no_space, 2},
        // The first failed write ends the listing: the loop met further on
        // (after the big directory, which fills the buffer) is not reached.
        {full, {"-RL", "loop"}, no_space, 2},
        {full, {"--json", "-RL", "loop"}, no_space, 2},
        {full, {"-lRL", "--hyperlink=always", "loop"}, no_space, 2},
        {closed, {"d"}, bad_fd, 2},
        {closed, {"--color=always", "d"}, bad_fd, 2},
        {closed, {"-RL", "loop"}, bad_fd, 2},
        {gone, {"d"}, broken, 2},
        {gone, {"--color=always", "d"}, broken, 2},
        {gone, {"-RL", "loop"}, broken, 2},
        {gone, {"--json", "-RL", "loop"}, broken, 2},
        {early_ignored, {"-1", "big"}, broken, 2},
        {early_ignored, {"--color=always", "-1", "big"}, broken, 2},
        {early_default, {"-1", "big"}, "", -1},
        {early_default, {"--color=always", "-1", "big"}, "", -1},
        {early_default, {"-l", "big"}, "", -1},
        // The other output forms, and the listing stopped at the first
        // failed write: the directories after it (here loop, whose loop
        // would be reported) are neither read nor reported.
        {full, {"--json", "d"}, no_space, 2},
        {full, {"--hyperlink=always", "-R", "d"}, no_space, 2},
        {full, {"--zero", "-l", "d"}, no_space, 2},
        {closed, {"--json", "-RL", "loop"}, bad_fd, 2},
        {closed, {"--hyperlink=always", "d"}, bad_fd, 2},
        {closed, {"--zero", "d"}, bad_fd, 2},
        {gone, {"--json", "d"}, broken, 2},
        {gone, {"--hyperlink=always", "-l", "d"}, broken, 2},
        {gone, {"--zero", "-RL", "loop"}, broken, 2},
        {early_ignored, {"-RL", "big", "loop"}, broken, 2},
        {early_ignored, {"--json", "-RL", "big", "loop"}, broken, 2},
        {early_ignored, {"--hyperlink=always", "-lRL", "big", "loop"}, broken, 2},
        {early_ignored, {"--zero", "-RL", "big", "loop"}, broken, 2},
        {early_default, {"--json", "big"}, "", -1},
        {early_default, {"--hyperlink=always", "-1", "big"}, "", -1},
        {early_default, {"--zero", "-l", "big"}, "", -1},
    };
    for (const auto &c : cases) {
        Result r = run(vek_after(fx, c.setup, c.args));
        std::string label = c.setup;
        for (const auto &a : c.args)
            label += " " + a;
        EXPECT_BYTES_EQ(c.err, r.err) << label;
        if (c.status < 0) {
            EXPECT_TRUE(r.signaled && r.signal == SIGPIPE) << label << r;
        } else {
            EXPECT_EQ(c.status, r.status) << label << r;
        }
    }
}

// Without standard error the diagnostics are lost, so every run that has one
// to write ends with status 2; a run without any keeps its status.
TEST(WriteFaults, ClosedStandardError) {
    Fixture fx;
    fx.file("d/a").symlink("d/dangling", "nowhere");
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    } const cases[] = {
        {{"d"}, "a\ndangling\n", 0},
        {{"nope"}, "", 2},
        // An entry that cannot be examined is a minor problem, whose message
        // cannot be written.
        {{"-1LF", "d"}, "a\ndangling@\n", 2},
        {{"--width=x", "d"}, "", 2},
    };
    for (const auto &c : cases) {
        Result r = run(vek_after(fx, "exec 2>&-", c.args));
        std::string label;
        for (const auto &a : c.args)
            label += " " + a;
        EXPECT_BYTES_EQ(c.out, r.out) << label;
        EXPECT_EQ("", r.err) << label;
        EXPECT_EQ(c.status, r.status) << label << r;
    }
}

// TEXT with every newline a NUL, as --zero writes it.
std::string nul_ended(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\0');
    return text;
}

// OUT without the escapes that open and close links around names.
std::string without_links(const std::string &out) {
    std::string plain;
    const std::string open = "\x1b]8;;", end = "\x1b\\";
    for (std::size_t at = 0;;) {
        const std::size_t link = out.find(open, at);
        plain += out.substr(at, link - at);
        if (link == std::string::npos) return plain;
        const std::size_t stop = out.find(end, link);
        if (stop == std::string::npos) return plain + out.substr(link);
        at = stop + end.size();
    }
}

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

TEST(ReadFaults, DirectoriesThatFailToReadOrClose) {
    Fixture fx;
    fx.file("top/a").file("top/b").file("top/bad/x").file("top/bad/y").file("top/z/w");
    struct Case {
        std::string variable, value;
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } const cases[] = {
        // Serious trouble, for an operand and for a directory met while
        // recursing alike; the listing goes on.
        {"VEK_FAIL_READDIR",
         "bad:first:5",
         {"top/bad"},
         "",
         "vek: reading directory top/bad: Input/output error\n",
         2},
        {"VEK_FAIL_READDIR",
         "bad:first:5",
         {"-R", "top"},
         "top:\na\nb\nbad\nz\n\ntop/bad:\n\ntop/z:\nw\n",
         "vek: reading directory top/bad: Input/output error\n",
         2},
        // The entries read before the failure are listed.
        {"VEK_FAIL_READDIR",
         "bad:last:5",
         {"top/bad"},
         "x\ny\n",
         "vek: reading directory top/bad: Input/output error\n",
         2},
        {"VEK_FAIL_READDIR",
         "bad:last:5",
         {"-ln", "--time-style=+T", "top/bad"},
         "total 0\n-rw-r--r-- 1 0 0 0 T x\n-rw-r--r-- 1 0 0 0 T y\n",
         "vek: reading directory top/bad: Input/output error\n",
         2},
        // Reading goes on after an overflowing entry.
        {"VEK_FAIL_READDIR",
         "bad:once:75",
         {"top/bad"},
         "x\ny\n",
         "vek: reading directory top/bad: Value too large for defined data type\n",
         2},
        {"VEK_FAIL_CLOSEDIR",
         "bad:5",
         {"top/bad"},
         "x\ny\n",
         "vek: closing directory top/bad: Input/output error\n",
         2},
        {"VEK_FAIL_CLOSEDIR",
         "bad:5",
         {"-R", "top/bad", "top/z"},
         "top/bad:\nx\ny\n\ntop/z:\nw\n",
         "vek: closing directory top/bad: Input/output error\n",
         2},
        {"VEK_FAIL_READDIR",
         "bad:first:5",
         {"--zero", "-R", "top"},
         nul_ended("top:\na\nb\nbad\nz\n\ntop/bad:\n\ntop/z:\nw\n"),
         "vek: reading directory top/bad: Input/output error\n",
         2},
        {"VEK_FAIL_CLOSEDIR",
         "bad:5",
         {"--zero", "top/bad"},
         nul_ended("x\ny\n"),
         "vek: closing directory top/bad: Input/output error\n",
         2},
    };
    for (const auto &c : cases) {
        Command spec = with_shim(vek_in(fx), "fail_readdir");
        spec.env(c.variable, c.value);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        std::string label = c.variable + "=" + c.value;
        for (const auto &a : c.args)
            label += " " + a;
        EXPECT_BYTES_EQ(c.out, r.out) << label;
        EXPECT_BYTES_EQ(c.err, r.err) << label;
        EXPECT_EQ(c.status, r.status) << label;
    }
}

// Under recursion the directories after the next are read ahead on other
// threads; one that fails there is read again in its turn, and reported
// as it always is.
TEST(ReadFaults, DirectoriesReadAheadThatFail) {
    Fixture fx;
    fx.file("top/a/f").file("top/bad/x").file("top/bad/y").file("top/z/w");
    const std::string listed = "top:\na\nbad\nz\n\ntop/a:\nf\n\ntop/bad:\nx\ny\n\ntop/z:\nw\n";
    struct Case {
        std::string variable, value, out, err;
    } const cases[] = {
        {"VEK_FAIL_READDIR", "bad:first:5",
         "top:\na\nbad\nz\n\ntop/a:\nf\n\ntop/bad:\n\ntop/z:\nw\n",
         "vek: reading directory top/bad: Input/output error\n"},
        {"VEK_FAIL_READDIR", "bad:last:5", listed,
         "vek: reading directory top/bad: Input/output error\n"},
        {"VEK_FAIL_CLOSEDIR", "bad:5", listed,
         "vek: closing directory top/bad: Input/output error\n"},
    };
    // The same listing in each output form: the same reports and status,
    // and the same names (JSON's objects are checked by its own tests).
    struct Form {
        const char *option;
        // The output as the plain form would have written it.
        std::string (*as_plain)(const std::string &out);
    } const forms[] = {
        {"", [](const std::string &out) { return out; }},
        {"--zero",
         [](const std::string &out) {
             if (out.find('\n') != std::string::npos) return "newlines in: " + out;
             std::string plain = out;
             std::replace(plain.begin(), plain.end(), '\0', '\n');
             return plain;
         }},
        {"--hyperlink=always", [](const std::string &out) { return without_links(out); }},
        {"--json", nullptr},
    };
    for (const auto &c : cases)
        for (const auto &form : forms)
            for (const char *threads : {"1", "4"}) {
                Command spec = with_shim(vek_in(fx), "fail_readdir");
                spec.env(c.variable, c.value).env("VEK_THREADS", threads);
                if (*form.option) spec.arg(form.option);
                Result r = run(spec.args({"-R", "top"}));
                const std::string label =
                    c.variable + "=" + c.value + " threads " + threads + " " + form.option;
                if (form.as_plain) {
                    EXPECT_BYTES_EQ(c.out, form.as_plain(r.out)) << label;
                } else {
                    EXPECT_NE(std::string::npos, r.out.find("\"path\":\"top/z/w\"")) << label;
                }
                EXPECT_BYTES_EQ(c.err, r.err) << label;
                EXPECT_EQ(2, r.status) << label;
            }
}

// Variables set for a listing beside the defaults.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Lists FX's tree with ARGS on THREADS threads, with ENV, making allocation
// number FAIL fail (0: none); the number of allocations the run made goes to
// *COUNT when given.
Result run_failing(const Fixture &fx, const std::string &threads,
                   const std::vector<std::string> &args, unsigned long fail,
                   unsigned long *count = nullptr, const Environment &env = {}) {
    Command spec = with_shim(vek_in(fx).env("VEK_THREADS", threads), "fail_alloc");
    for (const auto &[name, value] : env)
        spec.env(name, value);
    const std::string count_file = fx.path("alloc-count");
    if (fail) spec.env("VEK_FAIL_ALLOC", std::to_string(fail));
    if (count) spec.env("VEK_ALLOC_COUNT_FILE", count_file);
    spec.timeout(std::chrono::seconds(10));
    for (const auto &a : args)
        spec.arg(a);
    Result r = run(spec);
    if (count) {
        std::ifstream in(count_file);
        *count = 0;
        in >> *count;
    }
    return r;
}

// How a run with one allocation failing ended, beside the run without.
enum class Outcome {
    exhausted,    // one "memory exhausted" ended it, after a prefix of the listing
    reported,     // the system library could not do something, and said why
    in_c_locale,  // the locale could not be loaded: listed as in the C locale
    unchanged,
    hang,
    signal,
    several_messages,  // "memory exhausted" more than once
    garbled,           // the message as it should be, after output not in the listing
    other,
};

// IN_C, when given, is the listing in the C locale, where the system library
// leaves a run whose locale it cannot load for lack of memory.
Outcome judge(const Result &normal, const Result &r, const Result *in_c = nullptr) {
    if (r.timed_out) return Outcome::hang;
    if (r.signaled) return Outcome::signal;
    const std::string message = "vek: memory exhausted\n";
    auto at_line_start = [&](std::size_t at) { return at == 0 || r.err[at - 1] == '\n'; };
    std::size_t first = std::string::npos, seen = 0;
    for (std::size_t at = r.err.find(message); at != std::string::npos;
         at = r.err.find(message, at + 1))
        if (at_line_start(at)) {
            if (!seen++) first = at;
        }
    if (seen > 1) return Outcome::several_messages;
    // The lines before the message, or all of them without one: the usual
    // diagnostics, or what could not be done for lack of memory.
    std::istringstream lines(r.err.substr(0, first));
    for (std::string line; std::getline(lines, line);)
        if (normal.err.find(line) == std::string::npos &&
            line.find(": Cannot allocate memory") == std::string::npos)
            return Outcome::other;
    if (seen) {
        if (first + message.size() != r.err.size() || r.status != 2) return Outcome::other;
        return normal.out.compare(0, r.out.size(), r.out) == 0 ? Outcome::exhausted
                                                               : Outcome::garbled;
    }
    if (r.out == normal.out && r.err == normal.err && r.status == normal.status)
        return Outcome::unchanged;
    if (in_c && r.out == in_c->out && r.err == in_c->err && r.status == in_c->status)
        return Outcome::in_c_locale;
    return r.status == 1 || r.status == 2 ? Outcome::reported : Outcome::other;
}

// How R ended, in a few lines: a listing's output is too long to show.
std::string describe(const Result &normal, const Result &r) {
    std::ostringstream os;
    if (r.timed_out)
        os << "timed out";
    else if (r.signaled)
        os << "killed by signal " << r.signal << " (" << strsignal(r.signal) << ")";
    else
        os << "exit status " << r.status;
    const auto ours =
        std::mismatch(r.out.begin(), r.out.end(), normal.out.begin(), normal.out.end()).first;
    os << "; " << r.out.size() << " bytes of " << normal.out.size() << " listed";
    if (ours != r.out.end()) {
        const std::size_t at = static_cast<std::size_t>(ours - r.out.begin());
        const std::size_t from = at < 40 ? 0 : at - 40;
        os << ", differing at byte " << at << ": \"" << escaped(r.out.substr(from, 80))
           << "\" instead of \"" << escaped(normal.out.substr(from, 80)) << "\"";
    }
    os << "; stderr: \"" << escaped(r.err.substr(0, 400)) << "\"";
    return os.str();
}

// Lists FX's tree with ARGS on THREADS threads, with ENV, once for each
// allocation number from 1 to the count of a run without failure, RUNNERS
// runs at a time, and expects every run to end as judge() allows: never a
// crash, a hang, a repeated message or a listing cut short without one. When
// ENV sets LC_ALL, a run may also fall back to the C locale.
void expect_every_allocation_failing(const Fixture &fx, const std::string &threads,
                                     const std::vector<std::string> &args, unsigned runners = 1,
                                     const Environment &env = {}) {
    std::string label = threads + " threads:";
    for (const auto &[name, value] : env)
        label += " " + name + "=" + value;
    for (const auto &a : args)
        label += " " + a;
    std::vector<unsigned long> counts(static_cast<std::size_t>(Outcome::other) + 1);
    unsigned long total = 0;
    const Result normal = run_failing(fx, threads, args, 0, &total, env);
    std::optional<Result> in_c;
    for (const auto &[name, value] : env)
        if (name == "LC_ALL") in_c = run_failing(fx, threads, args, 0, nullptr, {});
    EXPECT_GT(total, 10u) << "the shim counted no allocations: " << label;
    EXPECT_FALSE(normal.signaled || normal.timed_out) << label << normal;
    if (total <= 10 || normal.signaled || normal.timed_out) return;

    std::mutex mutex;
    std::vector<std::string> problems;
    std::atomic<unsigned long> next{1};
    auto runner = [&] {
        for (unsigned long k; (k = next++) <= total;) {
            const Result r = run_failing(fx, threads, args, k, nullptr, env);
            const Outcome outcome = judge(normal, r, in_c ? &*in_c : nullptr);
            std::lock_guard<std::mutex> lock(mutex);
            counts[static_cast<std::size_t>(outcome)]++;
            if (outcome >= Outcome::hang && problems.size() < 5)
                problems.push_back("allocation " + std::to_string(k) + " of " +
                                   std::to_string(total) + ": " + describe(normal, r));
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < runners; i++)
        pool.emplace_back(runner);
    runner();
    for (auto &t : pool)
        t.join();

    for (const auto &p : problems)
        ADD_FAILURE() << label << ": " << p;
    auto count = [&](Outcome o) { return counts[static_cast<std::size_t>(o)]; };
    const unsigned long bad = count(Outcome::hang) + count(Outcome::signal) +
                              count(Outcome::several_messages) + count(Outcome::garbled) +
                              count(Outcome::other);
    EXPECT_EQ(0u, bad) << label << ": of " << total << " runs, " << count(Outcome::hang)
                       << " hung, " << count(Outcome::signal) << " ended by a signal, "
                       << count(Outcome::several_messages)
                       << " said \"memory exhausted\" more than once, " << count(Outcome::garbled)
                       << " wrote output not in the listing before it, " << count(Outcome::other)
                       << " ended otherwise wrongly (" << count(Outcome::exhausted)
                       << " ended as they should with the message, " << count(Outcome::reported)
                       << " reported a reason, " << count(Outcome::in_c_locale)
                       << " listed in the C locale, " << count(Outcome::unchanged)
                       << " were unchanged)";
    EXPECT_GT(count(Outcome::exhausted), 0u) << label;
}

// The sanitizers bring their own allocator, which the shim does not see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The sweeps on worker threads run several programs at a time.
unsigned sweep_runners() {
    return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

// A small git repository, R, with a modified, an untracked and an ignored
// file, and a subdirectory, for the git column.
void make_git_repository(Fixture &fx) {
    fx.file("r/a", "a\n").file("r/sub/b", "b\n").file("r/.gitignore", "*.o\n");
    const auto git = [&fx](std::initializer_list<std::string> args) {
        Command c("/usr/bin/git");
        c.env("GIT_CONFIG_NOSYSTEM", "1").env("HOME", fx.root());
        c.args({"-c", "user.name=t", "-c", "user.email=t@example.invalid", "-c",
                "init.defaultBranch=main", "-C", fx.path("r")});
        const Result r = run(c.args(args));
        ASSERT_EQ(0, r.status) << r.err;
    };
    git({"init", "-q"});
    git({"add", "."});
    git({"commit", "-qm", "one"});
    fx.file("r/a", "changed\n").file("r/new").file("r/x.o").file("r/sub/c");
}

// Every allocation of a listing fails in turn, from the first to the last.
// The listings run in the C locale: in others the system library quietly
// falls back to it, in whole or in part, when it cannot load the locale's
// tables for lack of memory. Icons need a UTF-8 locale: their runs may list
// as in the C locale instead.
TEST(AllocationFaults, EveryAllocationFailingInTurn) {
    if (sanitized) GTEST_SKIP() << "the sanitizers bring their own allocator";
    Fixture fx;
    fx.file("d/plain", "text")
        .file("d/exe", "#!/bin/sh\n", 0755)
        .file(
            "d/a\x01"
            "b")
        .file("d/new\nline")
        .file("d/\x1b[1mbold")
        .file("d/sub/deeper/leaf")
        .symlink("d/sub/up", "..")  // a loop once links are followed
        .symlink("d/link", "plain")
        .symlink("d/dangling", "nowhere")
        .fifo("d/fifo");
    // Enough entries for their status to be shared out among the threads.
    for (int i = 0; i < 600; i++)
        fx.file("many/" + std::to_string(i));
    fx.symlink("many/up", ".");
    make_git_repository(fx);
    expect_every_allocation_failing(fx, "1",
                                    {"-lRLn", "--color=always", "--time-style=+%b %e", "d"});
    expect_every_allocation_failing(fx, "1", {"-CRb", "-w", "50", "--color=always", "-F", "d"});
    expect_every_allocation_failing(fx, "1",
                                    {"-xvD", "--quoting-style=c", "--hide=*e*", "-T", "0", "d"});
    expect_every_allocation_failing(fx, "4", {"-lRLn", "many"});
    // The other output forms: JSON, links (whose prefix needs the working
    // directory) and NUL-ended names.
    expect_every_allocation_failing(fx, "1", {"--json", "-RL", "d"});
    expect_every_allocation_failing(fx, "1", {"--hyperlink=always", "-lRn", "d"});
    expect_every_allocation_failing(fx, "1", {"--zero", "-lRn", "--color=always", "d"});
    // The long listing's optional columns, in a tree, and a tree on the
    // worker threads.
    // (Relative stamps move on with the clock between runs: not here.)
    expect_every_allocation_failing(
        fx, "1", {"--tree", "-ln", "--total-size", "-@", "--header", "--octal-permissions", "d"});
    expect_every_allocation_failing(fx, "4", {"--tree", "-F", "--total-size", "-s", "many"});
    // The icon and git columns; on two threads the directories below are
    // read while git runs.
    expect_every_allocation_failing(fx, "1", {"--icons", "-lRn", "--color=always", "d"}, 1,
                                    {{"LC_ALL", "C.UTF-8"}});
    expect_every_allocation_failing(fx, "1", {"--icons", "-F", "--tree", "d"}, 1,
                                    {{"LC_ALL", "C.UTF-8"}});
    const Environment git_env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"HOME", fx.root()}};
    expect_every_allocation_failing(fx, "1", {"-ln", "--git", "r"}, 1, git_env);
    expect_every_allocation_failing(fx, "2", {"-lRn", "--git", "--git-ignore", "r"}, 1, git_env);
    expect_every_allocation_failing(fx, "2", {"-lRn", "--git", "r"}, 1, git_env);
}

// Under -R the directories after the next are read ahead on the worker
// threads: with many small directories, hundreds of the allocations happen
// there, while the main thread lists.
TEST(AllocationSweeps, RecursionReadingAhead) {
    if (sanitized) GTEST_SKIP() << "the sanitizers bring their own allocator";
    Fixture fx;
    for (int d = 0; d < 100; d++)
        for (int f = 0; f < 20; f++)
            fx.file("tree/" + std::to_string(100 + d) + "/" + std::to_string(f));
    expect_every_allocation_failing(fx, "2", {"-R", "tree"}, sweep_runners());
    expect_every_allocation_failing(fx, "2", {"--json", "-R", "tree"}, sweep_runners());
    expect_every_allocation_failing(fx, "2", {"--tree", "tree"}, sweep_runners());
    // Over 2,048 lines: the long tree's lines are formatted on the threads.
    expect_every_allocation_failing(fx, "2", {"-ln", "--tree", "tree"}, sweep_runners());
    expect_every_allocation_failing(fx, "2", {"--zero", "--hyperlink=always", "-R", "tree"},
                                    sweep_runners());
}

// A big directory in the long format: the status calls and the sort shared
// out among eight threads. Numeric owners keep the user database out: its
// lookups quietly give up for lack of memory.
TEST(AllocationSweeps, BigDirectoryOnEightThreads) {
    if (sanitized) GTEST_SKIP() << "the sanitizers bring their own allocator";
    Fixture fx;
    for (int i = 0; i < 20000; i++)
        fx.file("big/" + std::to_string(i));
    expect_every_allocation_failing(fx, "8", {"-ln", "big"}, sweep_runners());
}

// The same directory in the forms whose texts the workers make: links in
// the long lines (on two threads, the fewest for the line pipeline, and on
// eight), JSON objects, and NUL-ended long lines.
TEST(AllocationSweeps, BigDirectoryInEachOutputForm) {
    if (sanitized) GTEST_SKIP() << "the sanitizers bring their own allocator";
    Fixture fx;
    for (int i = 0; i < 20000; i++)
        fx.file("big/" + std::to_string(i));
    expect_every_allocation_failing(fx, "2", {"-ln", "--hyperlink=always", "big"}, sweep_runners());
    expect_every_allocation_failing(fx, "8", {"-ln", "--hyperlink=always", "big"}, sweep_runners());
    expect_every_allocation_failing(fx, "8", {"--json", "big"}, sweep_runners());
    expect_every_allocation_failing(fx, "8", {"--zero", "-ln", "big"}, sweep_runners());
}

}  // namespace
}  // namespace vek::e2e
