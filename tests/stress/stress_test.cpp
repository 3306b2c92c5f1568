// Random runs of the program: option, environment and locale combinations
// drawn from the option table, on generated trees (every byte 1-255 in
// names, nesting past PATH_MAX, a directory of 50,000 entries, files renamed
// and removed while they are listed) and on /proc, /sys and /dev, with
// standard output on a pipe or a pseudo-terminal, sometimes interrupted by a
// signal. A run fails on a crash, a sanitizer report, a hang (the time
// limit), a status other than 0, 1 or 2 or a death by another signal than the
// one sent, or a terminal left coloured.
//
// VEK_STRESS_SECONDS (default 20) bounds the time, VEK_STRESS_SEED (default
// 1) chooses the runs, and VEK_STRESS_RUN=K repeats only run K of that seed.
// scripts/stress sets them.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "option_table.h"

namespace vek::e2e {
namespace {

// A variable that is unset or empty gives FALLBACK. Otherwise strtoul reads the leading digits, so
// "30s" counts as 30 and a text without digits as 0, not as the fallback.
unsigned long env_number(const char *name, unsigned long fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : fallback;
}

// The generated trees, made once.
class Trees {
  public:
    // The order matters in places: the hard link needs bytes/exe to exist already, and the
    // symbolic link named link points at the file the loop makes for byte 1.
    Trees() {
        fx_.dir("empty");
        // Every byte but NUL and '/', alone, inside a name and at its ends.
        for (int b = 1; b < 256; b++) {
            // A slash separates path components, so it cannot be part of a name. Below, "." alone
            // is left out because it names the directory itself, while "n.x" is still made.
            if (b == '/') continue;
            const std::string c(1, static_cast<char>(b));
            if (c != ".") fx_.file("bytes/" + c);
            fx_.file("bytes/n" + c + "x");
        }
        // The loop above puts at most one byte above 127 in a name; these add sequences of several
        // such bytes, and names that start with a dash, a tilde, a hash or dots.
        for (const char *name : {"\xff\xfe", "caf\xc3\xa9", "\xe4\xb8\xad", "a\xcc\x81", "\xe2\x80",
                                 "\x81\x5c", "\xa3\x33\\", "-x", "~y", "#z", ".hidden", "..dots"})
            fx_.file(std::string("bytes/") + name);
        fx_.symlink("bytes/link", "n\x01x").symlink("bytes/dangling", "nowhere");
        // The link loop points at itself and can never be resolved; up points at its own
        // directory, so a listing that follows links meets bytes again inside bytes.
        fx_.symlink("bytes/loop", "loop").symlink("bytes/up", ".");
        fx_.fifo("bytes/fifo").socket("bytes/sock");
        fx_.file("bytes/exe", "#!/bin/sh\n", 0755).file("bytes/suid", "", 04755);
        fx_.dir("bytes/sticky", 01777).dir("bytes/other", 0777);
        fx_.hardlink("bytes/hard", "bytes/exe");
        make_deep();
        make_big();
        fx_.dir("churn");
    }

    const Fixture &fixture() const { return fx_; }

  private:
    // Directories of 200-byte names, nested past PATH_MAX.
    void make_deep() {
        // 25 levels of 200 bytes and a slash come to 5025 bytes, more than the 4096 of PATH_MAX on
        // Linux. No single path could reach the bottom, so each step works relative to the
        // descriptor of the directory above.
        fx_.dir("deep");
        int fd = open(fx_.path("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string name(200, 'd');
        for (int level = 0; fd >= 0 && level < 25; level++) {
            // A failure here does not leave the loop by itself: if the directory is not there, the
            // openat below gives -1, and the test of fd ends the loop.
            if (mkdirat(fd, name.c_str(), 0755) != 0)
                ADD_FAILURE() << "mkdirat: " << strerror(errno);
            const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // Levels 0, 5, 10, 15 and 20 also get a plain file, beside the nested directory and
            // not inside it.
            if (level % 5 == 0) close(openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            close(fd);
            // The inner directory is opened before the outer one is closed, so at most two of
            // these descriptors are open at a time and fd is left at the deepest level.
            fd = inner;
        }
        if (fd >= 0) close(fd);
    }

    void make_big() {
        fx_.dir("big");
        const int fd = open(fx_.path("big").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; fd >= 0 && i < 50000; i++) {
            // 7919 shares no factor with 50000, so the products modulo 50000 give each number
            // once, in a scattered order; the largest product, about 396 million, fits an int. The
            // suffix depends on i: 1 gives entry-7919.txt, 3 gives entry-23757 and 15 gives
            // entry-18785.tar.gz.
            const std::string name = "entry-" + std::to_string(i * 7919 % 50000) +
                                     (i % 3   ? ".txt"
                                      : i % 5 ? ""
                                              : ".tar.gz");
            const int f = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (f < 0) {
                ADD_FAILURE() << "create " << name << ": " << strerror(errno);
                // One failure is enough to report; a full disk would otherwise add one for each
                // remaining entry.
                break;
            }
            close(f);
        }
        if (fd >= 0) close(fd);
    }

    Fixture fx_;
};

// Renames, creates and removes entries in a directory while it is listed.
class Churn {
  public:
    explicit Churn(std::string dir) : dir_(std::move(dir)), worker_([this] { work(); }) {}
    // The thread must be joined before its members go: destroying a std::thread that is still
    // joinable ends the program.
    ~Churn() {
        stop_ = true;
        worker_.join();
    }

  private:
    void work() {
        // The results of the calls below are ignored, because a name that exists already or is
        // gone is expected here. The remainders keep the names to a fixed set, so the directory
        // stays small however long the test runs, and the unsigned counter may wrap.
        for (unsigned i = 0; !stop_; i++) {
            const std::string a = dir_ + "/f" + std::to_string(i % 200);
            const std::string b = dir_ + "/g" + std::to_string(i % 200);
            const int fd = open(a.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
            // The rename replaces a g file left by an earlier round, so a name can change its
            // inode while a listing is under way.
            rename(a.c_str(), b.c_str());
            if (i % 3 == 0) unlink(b.c_str());
            const std::string d = dir_ + "/d" + std::to_string(i % 50);
            // Each visit flips the directory: d0 is made at i = 0, removed at 50 and made again at
            // 100.
            if (mkdir(d.c_str(), 0755) != 0) rmdir(d.c_str());
            if (i % 2 == 0)
                symlink(b.c_str(), (dir_ + "/l" + std::to_string(i % 30)).c_str());
            else
                unlink((dir_ + "/l" + std::to_string(i % 30)).c_str());
        }
    }

    std::string dir_;
    std::atomic<bool> stop_{false};
    // Declared last on purpose: members are initialised in this order, and the thread reads dir_
    // and stop_ as soon as it starts.
    std::thread worker_;
};

// The words an option's argument may take: the keyword tables and values
// valid, odd and invalid.
std::vector<std::string> words_for(const option &o) {
    const std::string name = o.name;
    // The keyword tables end with a null pointer, which stops the copy.
    auto keywords = [](const char *const *list) {
        std::vector<std::string> v;
        for (; *list; list++)
            v.push_back(*list);
        return v;
    };
    std::vector<std::string> v;
    if (name == "format") v = keywords(format_args);
    if (name == "sort") v = keywords(sort_args);
    if (name == "time") v = keywords(time_args);
    if (name == "color") v = keywords(color_args);
    if (name == "indicator-style") v = keywords(indicator_style_args);
    if (name == "quoting-style") v = keywords(quoting_style_args);
    if (name == "time-style") {
        v = keywords(time_style_args);
        for (const char *s : {"posix-iso", "posix-locale", "+%s %N", "+%b%n%b", "+%Y%%%:::z",
                              "+%c|%x", "+", "+%b %e|%H:%M\n%Y"})
            v.push_back(s);
    }
    // The last value is larger than 64 bits can hold, to reach the overflow handling of the number
    // parser.
    if (name == "width" || name == "tabsize")
        v = {"0", "1", "2", "3", "8", "80", "300000", "3000000", "x", "-1", "99999999999999999999"};
    if (name == "block-size")
        v = {"1",  "1K",  "1KB", "512", "human-readable", "si",
             "'1", "'1M", "0",   "x",   "99999999999Y"};
    if (name == "hide" || name == "ignore") v = {"*", "*a*", "[", "\\", "n?x", "*.txt", ""};
    // Abbreviations and words that match nothing.
    if (!v.empty() && name != "width" && name != "tabsize" && name != "block-size" &&
        name != "hide" && name != "ignore") {
        // The first letter of the first keyword serves as the abbreviation. The options left out
        // by the condition above have lists that are not keywords, with their odd values already
        // in them.
        v.push_back(v[0].substr(0, 1));
        v.push_back("bogus");
    }
    // An option without a list of its own still needs some argument to be drawn.
    if (v.empty()) v = {"x"};
    return v;
}

// Everything about a run is settled here before it starts, so that a failure can be reported with
// the full description. A signal of 0 means that none is sent, and cols counts only on a terminal.
struct Trial {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    bool terminal = false;
    unsigned short cols = 80;
    int signal = 0;
    // False once VEK_COLORS is set: such a value can change the escape sequences themselves, so
    // judge cannot tell which one should end the output.
    bool default_colors = true;
    std::string description;
};

// All choices come from one random engine, so a trial depends on the seed and on every trial drawn
// before it. Adding, removing or reordering a draw changes what a given seed and run number stand
// for.
class Generator {
  public:
    Generator(std::uint64_t seed, const Trees &trees, bool have_utf8, bool have_gb)
        : rng_(seed), trees_(trees), have_utf8_(have_utf8), have_gb_(have_gb) {}

    Trial next() {
        Trial r;
        const Fixture &fx = trees_.fixture();
        // Up to six rounds, each adding at most one argument; a round that draws help or version
        // mostly adds nothing.
        for (int n = pick(0, 6); n > 0; n--) {
            if (pick(0, 3) == 0) {
                // A cluster of short options (the ones without an argument).
                std::string cluster = "-";
                for (int k = pick(1, 4); k > 0; k--) {
                    // Drawn again while it is a colon, which only marks arguments in the getopt
                    // string, or an option that takes one: that option would swallow the rest of
                    // the cluster as its argument.
                    char c;
                    do
                        c = short_options[pick(0,
                                               static_cast<int>(std::strlen(short_options)) - 1)];
                    while (c == ':' || c == 'w' || c == 'T' || c == 'I');
                    cluster += c;
                }
                r.args.push_back(cluster);
                continue;
            }
            const option &o = long_options[pick(0, n_long() - 1)];
            if (std::strcmp(o.name, "help") == 0 || std::strcmp(o.name, "version") == 0) {
                // Kept once in 21 draws, since pick includes both ends of 0 to 20.
                if (pick(0, 20) == 0) r.args.push_back(std::string("--") + o.name);
                continue;
            }
            if (o.has_arg == no_argument) {
                r.args.push_back(std::string("--") + o.name);
            } else {
                const std::vector<std::string> words = words_for(o);
                const std::string &w =
                    words[static_cast<std::size_t>(pick(0, static_cast<int>(words.size()) - 1))];
                // An optional argument is left out one time in four. When given, it is joined with
                // "=", the only form in which getopt_long accepts one for a long option.
                if (o.has_arg == optional_argument && pick(0, 3) == 0)
                    r.args.push_back(std::string("--") + o.name);
                else
                    r.args.push_back(std::string("--") + o.name + "=" + w);
            }
        }

        // Operands: the generated trees and the system's.
        const bool system = pick(0, 5) == 0;
        // Looks for the long option or for the letter in a cluster such as -lR. The second
        // character is tested so that a long option containing the letter does not count, and it
        // exists because each argument so far has at least two characters.
        bool recursive = false;
        for (const std::string &a : r.args)
            recursive = recursive || a == "--recursive" ||
                        (a[0] == '-' && a[1] != '-' && a.find('R') != std::string::npos);
        bool follows = false;
        for (const std::string &a : r.args)
            follows = follows || a == "--dereference" ||
                      (a[0] == '-' && a[1] != '-' && a.find('L') != std::string::npos);
        if (system) {
            // Not through links, or the whole file system would be listed.
            if (recursive || follows) {
                // The option goes before the operands, as getopt stops at the first operand when
                // POSIXLY_CORRECT is set, which some trials do. The places drawn below are still
                // added.
                r.args.push_back("-d");
                r.args.push_back("/proc/self");
            }
            static const char *const places[] = {
                "/proc", "/sys", "/dev", "/proc/self", "/proc/self/fd", "/sys/kernel", "/dev/null"};
            for (int k = pick(1, 2); k > 0; k--)
                r.args.push_back(places[pick(0, 6)]);
        } else {
            static const char *const places[] = {"bytes",      "deep",        "big",
                                                 "churn",      "empty",       "bytes/link",
                                                 "bytes/fifo", "nonexistent", "."};
            // With no operand drawn, the program lists its working directory, which the test sets
            // to the root of the fixture. The upper bound of pick must match the nine places.
            for (int k = pick(0, 2); k > 0; k--)
                r.args.push_back(fx.path(places[pick(0, 8)]));
        }

        // The environment.
        static const char *const locales[] = {"C", "C.UTF-8", "en_US.UTF-8", "zh_CN.GB18030"};
        std::string locale = locales[pick(0, 3)];
        // The fallback comes after the draw, so a machine without these locales uses up the same
        // random numbers and the later choices stay the same.
        if ((locale == "en_US.UTF-8" && !have_utf8_) || (locale == "zh_CN.GB18030" && !have_gb_))
            locale = "C";
        r.env.emplace_back("LC_ALL", locale);
        if (pick(0, 3) == 0) r.env.emplace_back("COLUMNS", pick_of({"0", "40", "300000", "x"}));
        if (pick(0, 4) == 0) r.env.emplace_back("TABSIZE", pick_of({"0", "1", "4", "x"}));
        if (pick(0, 4) == 0)
            r.env.emplace_back("QUOTING_STYLE",
                               pick_of({"shell", "c", "escape", "locale", "bogus"}));
        if (pick(0, 4) == 0)
            r.env.emplace_back("TIME_STYLE", pick_of({"long-iso", "+%s", "posix-full-iso", "+%b"}));
        if (pick(0, 4) == 0)
            r.env.emplace_back("VEK_BLOCK_SIZE", pick_of({"1K", "human-readable", "x", "'1"}));
        if (pick(0, 6) == 0) r.env.emplace_back("POSIXLY_CORRECT", "1");
        if (pick(0, 4) == 0)
            r.env.emplace_back("TZ", pick_of({"UTC", "Asia/Kolkata", "EST5EDT", "bogus"}));
        if (pick(0, 3) == 0) {
            r.default_colors = false;
            r.env.emplace_back("VEK_COLORS", pick_of({"di=01;31:*.txt=32:ln=target", "zz=1",
                                                      "lc=\\e[1;:rc=m:ec=\\e[0m", "no=07:fi=00",
                                                      "*.tar.gz=^[[5m:mi=31:or=41", "di"}));
        }
        if (pick(0, 2) == 0) r.args.push_back(pick(0, 1) ? "--color=always" : "--color=auto");

        r.terminal = pick(0, 1) == 1;
        // Drawn for a pipe too, where it has no effect.
        r.cols = static_cast<unsigned short>(pick_of_int({1, 20, 80, 200, 1000}));
        static const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM};
        if (pick(0, 3) == 0) r.signal = signals[pick(0, 5)];

        // The text lists the environment and the arguments with odd bytes escaped, so that a
        // failed run can be repeated by hand.
        r.description =
            r.terminal ? "on a terminal of " + std::to_string(r.cols) + " columns" : "on a pipe";
        if (r.signal) r.description += ", signal " + std::to_string(r.signal);
        for (const auto &[name, value] : r.env)
            r.description += "\n  " + name + "=" + escaped(value);
        r.description += "\n  vek";
        for (const std::string &a : r.args)
            r.description += " '" + escaped(a) + "'";
        return r;
    }

  private:
    // Both ends are included, so pick(0, 3) == 0 holds one time in four; LO must not exceed HI.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::string pick_of(std::initializer_list<const char *> v) {
        // The list must not be empty, or the upper bound would be -1.
        return *(v.begin() + pick(0, static_cast<int>(v.size()) - 1));
    }
    int pick_of_int(std::initializer_list<int> v) {
        return *(v.begin() + pick(0, static_cast<int>(v.size()) - 1));
    }
    static int n_long() {
        int n = 0;
        // The table ends with an entry whose name is null, which is not counted and so never
        // drawn.
        while (long_options[n].name)
            n++;
        return n;
    }

    std::mt19937_64 rng_;
    // Only a reference is kept, so the trees must outlive the generator.
    const Trees &trees_;
    bool have_utf8_, have_gb_;
};

// The last Select Graphic Rendition sequence of OUT, or an empty text when
// there is none.
std::string last_rendition(const std::string &out) {
    // For "\x1b[01;34mdir\x1b[0m" the result is "\x1b[0m". Sequences with another final letter,
    // such as "\x1b[K", are passed over, and so is one cut off at the end of the output.
    std::string last;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos;
         at = out.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        // The cast is needed because isdigit is undefined for the negative values that bytes above
        // 127 have where char is signed.
        while (end < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
            end++;
        if (end < out.size() && out[end] == 'm') last = out.substr(at, end + 1 - at);
    }
    return last;
}

// A problem with the run, or an empty text.
std::string judge(const Trial &run, const Result &r) {
    // Looked for first, because a report also changes the exit status, and the report says more
    // than the number would.
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "==ERROR"})
        if (r.err.find(report) != std::string::npos) return "sanitizer report";
    // Tested before signal and status, so that a hang is named as one however the run was ended.
    if (r.timed_out) return "no end within the time limit";
    // When no signal was sent, run.signal is 0 and a death by any signal counts as a problem.
    if (r.signaled && r.signal != run.signal) return "killed by signal " + std::to_string(r.signal);
    if (!r.signaled && (r.status < 0 || r.status > 2))
        return "exit status " + std::to_string(r.status);
    // Output on a pipe is not judged, even with colour forced. No sequence at all is fine, and
    // both spellings of the reset are accepted.
    if (run.terminal && run.default_colors) {
        const std::string last = last_rendition(r.out);
        if (!last.empty() && last != "\x1b[0m" && last != "\x1b[m") return "terminal left coloured";
    }
    return {};
}

TEST(Stress, RandomRuns) {
    const auto seconds = env_number("VEK_STRESS_SECONDS", 20);
    const auto seed = env_number("VEK_STRESS_SEED", 1);
    // Runs are numbered from 1, so 0 can mean that no single run was asked for.
    const auto only = env_number("VEK_STRESS_RUN", 0);
    const rlimit no_core{0, 0};
    // Child processes inherit the limit, so setting it once here covers every run.
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would dump a core

    // Must stay ahead of churn and the generator: locals are destroyed in reverse order, so the
    // renaming thread is joined before the trees go.
    const Trees trees;
    struct stat st;
    // A locale counts as made when its compiled LC_CTYPE file exists; st only takes the result
    // that stat insists on writing.
    auto made = [&st](const char *locale) {
        return stat((locale_dir() + "/" + locale + "/LC_CTYPE").c_str(), &st) == 0;
    };
    const bool have_utf8 = made("en_US.UTF-8");
    const bool have_gb = made("zh_CN.GB18030");
    const Churn churn(trees.fixture().path("churn"));
    Generator generate(seed, trees, have_utf8, have_gb);

    // Taken after the trees are made, so their cost does not use up the time. It is tested only
    // between runs, and the last one may end later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned long runs = 0, failures = 0;
    unsigned long by_status[3] = {}, by_signal = 0, on_terminal = 0;
    for (unsigned long k = 1; only ? k <= only : std::chrono::steady_clock::now() < deadline; k++) {
        const Trial trial = generate.next();
        // Earlier trials are still drawn but not run, since they move the random engine to the
        // state that trial K starts from; the deadline does not apply. The arguments come out the
        // same, but the contents of churn depend on timing.
        if (only && k != only) continue;
        Command spec(program("vek"));
        spec.cwd(trees.fixture().root()).timeout(std::chrono::seconds(60));
        // A sanitizer report must not pass for status 1 or 2.
        spec.env("ASAN_OPTIONS", "exitcode=86:detect_leaks=1").env("UBSAN_OPTIONS", "exitcode=86");
        for (const auto &[name, value] : trial.env)
            if (name == "LC_ALL")
                spec.locale(value);
            else
                spec.env(name, value);
        for (const std::string &a : trial.args)
            spec.arg(a);
        if (trial.terminal) spec.terminal(24, trial.cols);
        if (trial.signal) spec.signal_after("", trial.signal);
        const Result r = run(spec);
        runs++;
        on_terminal += trial.terminal;
        if (r.signaled)
            by_signal++;
        else if (r.status >= 0 && r.status <= 2)
            by_status[r.status]++;
        if (const std::string problem = judge(trial, r); !problem.empty()) {
            failures++;
            // Details are printed for the first five failures only; the rest are still counted and
            // make the final check fail.
            if (failures <= 5)
                ADD_FAILURE() << "run " << k << " of seed " << seed << ": " << problem << "\n  "
                              << trial.description << r;
        }
    }
    // Printed after a good run too, so that the spread over statuses and signals shows what was
    // exercised. The seconds are the limit asked for, not the time measured.
    std::printf(
        "stress: %lu runs with seed %lu in %lu s (%lu on a terminal); status 0: %lu, 1: %lu, "
        "2: %lu, ended by the signal sent: %lu; %lu failed\n",
        runs, seed, seconds, on_terminal, by_status[0], by_status[1], by_status[2], by_signal,
        failures);
    EXPECT_EQ(0u, failures);
}

}  // namespace
}  // namespace vek::e2e
