// Output and input that fail: a full device, a closed standard output or
// standard error, pipes whose reader goes away early, with the broken-pipe
// signal at its default or ignored.
#include <signal.h>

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

}  // namespace
}  // namespace vek::e2e
