// Output and input that fail: a full device, a closed standard output or
// standard error, pipes whose reader goes away early, with the broken-pipe
// signal at its default or ignored; directories whose reading or closing
// fails; and every allocation of a listing failing in turn.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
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
    const std::string loop = "vek: loop/up/loop: not listing already-listed directory\n";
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
        // So does the flush of a diagnostic written after the output.
        {full, {"-RL", "loop"}, loop + no_space, 2},
        {closed, {"d"}, bad_fd, 2},
        {closed, {"--color=always", "d"}, bad_fd, 2},
        {closed, {"-RL", "loop"}, loop + bad_fd, 2},
        {gone, {"d"}, broken, 2},
        {gone, {"--color=always", "d"}, broken, 2},
        {gone, {"-RL", "loop"}, loop + broken, 2},
        {early_ignored, {"-1", "big"}, broken, 2},
        {early_ignored, {"--color=always", "-1", "big"}, broken, 2},
        {early_default, {"-1", "big"}, "", -1},
        {early_default, {"--color=always", "-1", "big"}, "", -1},
        {early_default, {"-l", "big"}, "", -1},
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
    for (const auto &c : cases)
        for (const char *threads : {"1", "4"}) {
            Command spec = with_shim(vek_in(fx), "fail_readdir");
            spec.env(c.variable, c.value).env("VEK_THREADS", threads).args({"-R", "top"});
            Result r = run(spec);
            const std::string label = c.variable + "=" + c.value + " threads " + threads;
            EXPECT_BYTES_EQ(c.out, r.out) << label;
            EXPECT_BYTES_EQ(c.err, r.err) << label;
            EXPECT_EQ(2, r.status) << label;
        }
}

// Lists FX's tree with ARGS on THREADS threads, making allocation number
// FAIL fail (0: none); the number of allocations the run made goes to *COUNT
// when given.
Result run_failing(const Fixture &fx, const std::string &threads,
                   const std::vector<std::string> &args, unsigned long fail,
                   unsigned long *count = nullptr) {
    Command spec = with_shim(vek_in(fx).env("VEK_THREADS", threads), "fail_alloc");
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

// Every allocation of a listing fails in turn, from the first to the last.
// Each run either ends with "memory exhausted" and status 2, its output a
// prefix of the full listing, or reports what the system library could not
// do for lack of memory, or completes exactly as without the failure: never a
// crash, a hang or a listing cut short without a message. The listings run in the
// C locale: in others the system library quietly falls back to it, in whole
// or in part, when it cannot load the locale's tables for lack of memory.
TEST(AllocationFaults, EveryAllocationFailingInTurn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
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
    struct Listing {
        std::string threads;
        std::vector<std::string> args;
    } const listings[] = {
        {"1", {"-lRLn", "--color=always", "--time-style=+%b %e", "d"}},
        {"1", {"-CRb", "-w", "50", "--color=always", "-F", "d"}},
        {"1", {"-xvD", "--quoting-style=c", "--hide=*e*", "-T", "0", "d"}},
        {"4", {"-lRLn", "many"}},
    };
    for (const auto &[threads, args] : listings) {
        std::string label = threads + " threads:";
        for (const auto &a : args)
            label += " " + a;
        unsigned long total = 0;
        const Result normal = run_failing(fx, threads, args, 0, &total);
        ASSERT_GT(total, 10u) << "the shim counted no allocations:" << label;
        ASSERT_FALSE(normal.signaled || normal.timed_out) << label << normal;

        std::vector<std::string> problems;
        unsigned long exhausted = 0, reported = 0, unchanged = 0;
        for (unsigned long k = 1; k <= total; k++) {
            const Result r = run_failing(fx, threads, args, k);
            const std::string message = "vek: memory exhausted\n";
            const bool ends_with_message =
                r.err.size() >= message.size() &&
                r.err.compare(r.err.size() - message.size(), message.size(), message) == 0;
            bool ok;
            if (r.signaled || r.timed_out) {
                ok = false;
            } else if (ends_with_message) {
                ok = r.status == 2 && normal.out.compare(0, r.out.size(), r.out) == 0;
                exhausted += ok;
            } else if (r.out == normal.out && r.err == normal.err && r.status == normal.status) {
                ok = true;
                unchanged++;
            } else {
                // A system call that could not allocate: each new message gives
                // that reason, and the status says something went wrong.
                std::istringstream lines(r.err);
                ok = r.status == 2 || r.status == 1;
                for (std::string line; ok && std::getline(lines, line);)
                    ok = normal.err.find(line) != std::string::npos ||
                         line.find(": Cannot allocate memory") != std::string::npos;
                reported += ok;
            }
            if (!ok && problems.size() < 5) {
                std::ostringstream os;
                os << "allocation " << k << " of " << total << ":" << r;
                problems.push_back(os.str());
            }
        }
        for (const auto &p : problems)
            ADD_FAILURE() << label << ": " << p;
        EXPECT_EQ(total, exhausted + reported + unchanged) << label;
        EXPECT_GT(exhausted, 0u) << label;
    }
}

}  // namespace
}  // namespace vek::e2e
