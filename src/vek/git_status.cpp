#include "git_status.h"

#include <dirent.h>
#include <errno.h>
#include <error.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "closeout.h"
#include "exit_status.h"
#include "quotearg.h"
#include "translate.h"
#include "workers.h"
#include "xalloc_die.h"

extern char **environ;

namespace vek {

namespace {

// The states a directory summary orders, the most significant first.
constexpr char significance[] = "UDRCTMA?";
constexpr int most_significant = sizeof significance - 1;

int rank_of(char c) {
    const char *p = c ? strchr(significance, c) : nullptr;
    return p ? most_significant - static_cast<int>(p - significance) : 0;
}

char letter_of(int rank) {
    return rank ? significance[most_significant - rank] : '-';
}

}  // namespace

void Git_summary::add(char x, char y) {
    if (x == '!') return;
    if (x == '?') {
        y_ = std::max(y_, rank_of('?'));
        return;
    }
    x_ = std::max(x_, rank_of(x));
    y_ = std::max(y_, rank_of(y));
}

void Git_summary::add(const Git_summary &other) {
    x_ = std::max(x_, other.x_);
    y_ = std::max(y_, other.y_);
}

Git_state Git_summary::state() const {
    return {{letter_of(x_), letter_of(y_)}};
}

namespace {

// What one git child reported, indexed by directory: for each directory
// (its path from the top, "" for the top), its entries that git reported or
// that have something reported below them, sorted by name. The names are
// views of the report's text.
struct Slot {
    std::string_view name;
    Git_state state;               // as reported; two spaces when it was not
    bool whole_directory = false;  // "?? DIR/" or "!! DIR/": everything below is so
    Git_summary below;
};

struct Report {
    std::string text;
    std::unordered_map<std::string_view, std::vector<Slot>> directories;

    const std::vector<Slot> *directory(std::string_view rel) const {
        const auto it = directories.find(rel);
        return it == directories.end() ? nullptr : &it->second;
    }
};

const Slot *find_slot(const std::vector<Slot> &slots, std::string_view name) {
    const auto it = std::lower_bound(slots.begin(), slots.end(), name,
                                     [](const Slot &s, std::string_view n) { return s.name < n; });
    return it != slots.end() && it->name == name ? &*it : nullptr;
}

// One git child and the job that reads its report.
struct Git_run {
    pid_t pid = -1;
    int fd = -1;
    Worker_pool::Ticket reader;
    std::shared_ptr<Report> report;
    bool read_ok = false;               // the reader's, read once it is collected
    std::atomic<bool> reported{false};  // the reader has read and indexed it all
};

struct Repository {
    std::string top;  // the real path of the work tree's top
    // Parts of the work tree (relative to the top, "" for all of it) that
    // git was asked about, and those announced but not asked about yet.
    std::vector<std::string> scopes;
    std::vector<std::string> announced;
    std::vector<std::unique_ptr<Git_run>> running;
    bool failed = false;
    std::vector<std::shared_ptr<const Report>> reports;
    // Directories inside an untracked one: whether something untracked is
    // below them.
    std::unordered_map<std::string, bool> holds_untracked;
};

// The environment of every git child: the caller's, with messages and
// numbers in the C locale, no optional lock taken (a listing never writes
// into the repository), and pathspecs read as the program writes them.
char **git_environment() {
    static std::vector<std::string> texts;
    static std::vector<char *> pointers;
    if (!pointers.empty()) return pointers.data();
    static const char *const dropped[] = {"LC_ALL",
                                          "GIT_OPTIONAL_LOCKS",
                                          "GIT_LITERAL_PATHSPECS",
                                          "GIT_GLOB_PATHSPECS",
                                          "GIT_NOGLOB_PATHSPECS",
                                          "GIT_ICASE_PATHSPECS",
                                          "GIT_PAGER"};
    for (char **e = environ; *e; e++) {
        const char *eq = strchr(*e, '=');
        const std::string_view name(*e, eq ? static_cast<std::size_t>(eq - *e) : strlen(*e));
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [name](const char *d) { return name == d; }))
            texts.emplace_back(*e);
    }
    texts.emplace_back("LC_ALL=C");
    texts.emplace_back("GIT_OPTIONAL_LOCKS=0");
    for (std::string &t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers.data();
}

// Starts git with ARGS after its global options, in the directory TOP
// (null: the current one), its output on a pipe, its input and errors on
// /dev/null. False, errno set, when it cannot be started.
bool spawn_git(const char *top, const std::vector<std::string> &args, Git_run &run) {
    // The hook that could ask a daemon about changes is a command the
    // repository's configuration names: never run one to list a directory.
    std::vector<const char *> argv = {"git", "--no-pager",          "-c", "core.quotepath=off",
                                      "-c",  "core.fsmonitor=false"};
    if (top) {
        argv.push_back("-C");
        argv.push_back(top);
    }
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Room for the whole report of a big work tree, so that git runs on
    // while the listing reads its directories.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    sigset_t none;
    sigemptyset(&none);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    const int err = posix_spawnp(&pid, "git", &actions, &attr, const_cast<char **>(argv.data()),
                                 git_environment());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        errno = err;
        return false;
    }
    run.pid = pid;
    run.fd = fds[0];
    return true;
}

// The part of a path before its last slash ("" for none).
std::string_view parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The part of a path after its last slash.
std::string_view base_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Reads what FD gives into OUT, to its end; false on a read error.
bool read_all(int fd, std::string &out) {
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Waits for the child PID; true when it ended with status 0.
bool git_succeeded(pid_t pid) {
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Indexes R's text: "XY PATH" records, each ended by a NUL, a rename or
// copy followed by its source's record. Each record is a slot of its own
// directory and counts in the summary of each directory above it.
void index_report(Report &r) {
    const std::string &out = r.text;
    const auto slot = [](std::vector<Slot> &slots, std::string_view name) -> Slot & {
        if (slots.empty() || slots.back().name != name) slots.push_back({name, {}, false, {}});
        return slots.back();
    };
    // Git reports in path order: most records are in the last one's directory.
    std::string_view last_dir;
    std::vector<Slot> *last_slots = nullptr;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\0', at);
        if (end == std::string::npos || end - at < 4) break;
        const char x = out[at];
        const char y = out[at + 1];
        std::string_view path(out.data() + at + 3, end - at - 3);
        at = end + 1;
        if (x == 'R' || x == 'C') {
            const std::size_t source_end = out.find('\0', at);
            at = source_end == std::string::npos ? out.size() : source_end + 1;
        }
        const bool whole_directory = path.size() > 1 && path.back() == '/';
        if (whole_directory) path.remove_suffix(1);
        std::string_view dir = parent_of(path);
        if (!last_slots || dir != last_dir) {
            last_dir = dir;
            last_slots = &r.directories[dir];
        }
        Slot &s = slot(*last_slots, base_of(path));
        s.state = {{x == ' ' ? '-' : x, y == ' ' ? '-' : y}};
        s.whole_directory = whole_directory;
        if (x == '!') continue;  // ignored entries count in no summary
        for (; !dir.empty(); dir = parent_of(dir))
            slot(r.directories[parent_of(dir)], base_of(dir)).below.add(x, y);
    }
    // Tracked, untracked and ignored entries come apart, each in path
    // order: a name met in more than one is merged into one slot.
    for (auto &[dir, slots] : r.directories) {
        std::stable_sort(slots.begin(), slots.end(),
                         [](const Slot &a, const Slot &b) { return a.name < b.name; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < slots.size(); i++) {
            if (kept && slots[kept - 1].name == slots[i].name) {
                Slot &k = slots[kept - 1];
                if (slots[i].state.in_work_tree()) {
                    k.state = slots[i].state;
                    k.whole_directory = slots[i].whole_directory;
                }
                k.below.add(slots[i].below);
            } else {
                slots[kept++] = slots[i];
            }
        }
        slots.resize(kept);
    }
}

// Whether the path REL lies in the part SCOPE of a work tree.
bool within(const std::string &rel, const std::string &scope) {
    return scope.empty() || rel == scope ||
           (rel.size() > scope.size() && rel.compare(0, scope.size(), scope) == 0 &&
            rel[scope.size()] == '/');
}

bool names_git_directory(const std::string &rel) {
    return rel.compare(0, 4, ".git") == 0 && (rel.size() == 4 || rel[4] == '/');
}

// Past this many parts of one work tree, git is asked about all of it,
// which costs less than a long command line.
constexpr std::size_t most_scopes = 64;

// The states of a listed directory's entries: its repository (null outside
// any work tree), its slots in each report, and what it passes on.
struct Listed_directory {
    bool known = false;
    std::string dirname;
    Repository *repo = nullptr;
    std::string rel;  // its path from the top
    std::vector<const std::vector<Slot> *> slots;
    Git_state inherited;
};

}  // namespace

class Git_repositories {
  public:
    Git_repositories() = default;
    Git_repositories(const Git_repositories &) = delete;
    Git_repositories &operator=(const Git_repositories &) = delete;
    // A child whose report is no longer wanted ends at its next write.
    ~Git_repositories() {
        for (const std::unique_ptr<Repository> &r : repos_)
            for (const std::unique_ptr<Git_run> &run : r->running) {
                if (run->reader) (void)workers().collect(run->reader);
                close(run->fd);
                git_succeeded(run->pid);
            }
    }

    // Where the entry NAME of the listed directory DIRNAME ("" for an
    // operand) is: its repository (null outside any work tree) and its path
    // there.
    struct Place {
        Repository *repo = nullptr;
        std::string rel;
    };

    Place place_of_entry(const std::string &dirname, const char *name) {
        std::string full;
        if (!dirname.empty() && name[0] != '/') {
            full = dirname;
            if (full.back() != '/') full += '/';
        }
        full += name;
        std::string_view path = full;
        while (path.size() > 1 && path.back() == '/')
            path.remove_suffix(1);
        const std::size_t slash = path.rfind('/');
        const std::string_view base =
            slash == std::string_view::npos ? path : path.substr(slash + 1);
        std::string real_parent;
        std::string real_base;
        if (base.empty() || base == "." || base == ".." || path.size() != full.size()) {
            // The entry is named through itself: where it really is tells
            // its directory and its name there.
            const std::string *real = real_path(full);
            if (!real || *real == "/") return {};
            const std::size_t s = real->rfind('/');
            real_parent = s == 0 ? "/" : real->substr(0, s);
            real_base = real->substr(s + 1);
        } else {
            const std::string dir = slash == std::string_view::npos ? std::string(".")
                                    : slash == 0                    ? std::string("/")
                                                 : std::string(path.substr(0, slash));
            const std::string *real = real_path(dir);
            if (!real) return {};
            real_parent = *real;
            real_base = base;
        }
        Place p = place_of_real_directory(real_parent);
        if (!p.repo) return {};
        p.rel = p.rel.empty() ? real_base : p.rel + '/' + real_base;
        return p;
    }

    // Where the listed directory DIRNAME is itself, as the directory its
    // entries are in.
    Place place_of_directory(const std::string &dirname) {
        const std::string *real = real_path(dirname);
        return real ? place_of_real_directory(*real) : Place{};
    }

    // Starts git once for the parts announced of each repository.
    void start_announced() {
        for (const std::unique_ptr<Repository> &r : repos_)
            if (!r->announced.empty()) start(*r);
    }

    // Asks git about SCOPE of R now, unless it was asked already.
    void ask(Repository &r, const std::string &scope) {
        for (const std::string &s : r.scopes)
            if (within(scope, s)) return;
        r.announced.push_back(scope);
        start(r);
    }

    bool reports_pending() const {
        for (const std::unique_ptr<Repository> &r : repos_)
            for (const std::unique_ptr<Git_run> &run : r->running)
                if (!run->reported.load(std::memory_order_acquire)) return true;
        return false;
    }

    // Takes in what R's git children reported; false when it cannot be read.
    bool settle(Repository &r) {
        while (!r.running.empty()) {
            const std::unique_ptr<Git_run> run = std::move(r.running.back());
            r.running.pop_back();
            const Worker_pool::Collected c = workers().collect(run->reader);
            if (!c.taken) {
                run->read_ok = read_all(run->fd, run->report->text);
                if (run->read_ok) index_report(*run->report);
            } else if (!c.outcome.ok()) {
                xalloc_die();
            }
            close(run->fd);
            if (git_succeeded(run->pid) && run->read_ok) {
                if (!r.failed) r.reports.push_back(std::move(run->report));
            } else {
                fail(r, 0);
            }
        }
        return !r.failed;
    }

    // The states of the entries of the listed directory DIRNAME.
    const Listed_directory &listed(const std::string &dirname) {
        Listed_directory &l = listed_;
        if (l.known && l.dirname == dirname) return l;
        l.known = true;
        l.dirname = dirname;
        l.repo = nullptr;
        l.slots.clear();
        l.inherited = {};
        const Place p = place_of_directory(dirname);
        if (!p.repo) return l;
        Repository &r = *p.repo;
        ask(r, p.rel);
        if (!settle(r)) return l;
        l.repo = &r;
        l.rel = p.rel;
        l.slots = slots_of(r, p.rel);
        l.inherited = inherited(r, p.rel);
        return l;
    }

    // The slots of the directory REL of R in each of its reports.
    static std::vector<const std::vector<Slot> *> slots_of(const Repository &r,
                                                           std::string_view rel) {
        std::vector<const std::vector<Slot> *> slots;
        for (const std::shared_ptr<const Report> &report : r.reports)
            if (const std::vector<Slot> *s = report->directory(rel)) slots.push_back(s);
        return slots;
    }

    // What the directory REL of R passes on to everything below it: the
    // state of the nearest directory at or above it reported whole.
    static Git_state inherited(const Repository &r, std::string_view rel) {
        for (; !rel.empty(); rel = parent_of(rel))
            for (const std::shared_ptr<const Report> &report : r.reports)
                if (const std::vector<Slot> *slots = report->directory(parent_of(rel)))
                    if (const Slot *s = find_slot(*slots, base_of(rel)); s && s->whole_directory)
                        return s->state;
        return {};
    }

    // The state of the entry NAME of R's directory DIR, whose slots are
    // SLOTS and which passes on UP.
    Git_state state_in(Repository &r, std::string_view dir,
                       const std::vector<const std::vector<Slot> *> &slots, std::string_view name,
                       Git_state up, bool is_dir) {
        const Slot *found[4];
        std::size_t n = 0;
        for (const std::vector<Slot> *s : slots)
            if (const Slot *f = find_slot(*s, name); f && n < std::size(found)) found[n++] = f;
        for (std::size_t i = 0; i < n; i++)
            if (found[i]->state.in_work_tree()) return found[i]->state;
        if (up.in_work_tree()) {
            // Git lists the files of an untracked directory, not its
            // directories: one with nothing but ignored entries below it
            // has nothing untracked to sum up.
            if (is_dir && up.xy[0] == '?' && !holds_untracked(r, join(dir, name)))
                return {{'-', '-'}};
            return up;
        }
        if (is_dir && n) {
            Git_summary below;
            for (std::size_t i = 0; i < n; i++)
                below.add(found[i]->below);
            return below.state();
        }
        return {{'-', '-'}};
    }

  private:
    static std::string join(std::string_view dir, std::string_view name) {
        std::string rel(dir);
        if (!rel.empty()) rel += '/';
        rel += name;
        return rel;
    }

    // Whether something below the directory REL of R, which lies in an
    // untracked directory, is untracked: an entry that is not a directory
    // and not ignored, or a repository of its own, as git would list it.
    bool holds_untracked(Repository &r, const std::string &rel) {
        if (const auto it = r.holds_untracked.find(rel); it != r.holds_untracked.end())
            return it->second;
        const std::string path = r.top == "/" ? "/" + rel : r.top + "/" + rel;
        DIR *dir = opendir(path.c_str());
        // What cannot be looked into keeps the state git gave its directory.
        bool found = !dir;
        const std::vector<const std::vector<Slot> *> slots = slots_of(r, rel);
        while (dir && !found) {
            const dirent *e = readdir(dir);
            if (!e) break;
            const char *name = e->d_name;
            if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
            if (std::any_of(slots.begin(), slots.end(), [name](const std::vector<Slot> *s) {
                    const Slot *f = find_slot(*s, name);
                    return f && f->state.ignored();
                }))
                continue;
            struct stat st;
            const bool is_dir =
                e->d_type == DT_DIR ||
                (e->d_type == DT_UNKNOWN &&
                 fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
            if (!is_dir) {
                found = true;
            } else {
                const std::string git = std::string(name) + "/.git";
                found = fstatat(dirfd(dir), git.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                        holds_untracked(r, join(rel, name));
            }
        }
        if (dir) closedir(dir);
        r.holds_untracked.emplace(rel, found);
        return found;
    }

    void start(Repository &r) {
        std::vector<std::string> args = {"status", "--porcelain=v1", "-z", "--ignored=matching",
                                         "--untracked-files=normal"};
        std::vector<std::string> &parts = r.announced;
        const bool all =
            parts.size() > most_scopes ||
            std::any_of(parts.begin(), parts.end(), [](const std::string &s) { return s.empty(); });
        if (all) {
            r.scopes.assign(1, std::string());
        } else {
            args.emplace_back("--");
            for (const std::string &s : parts) {
                // Relative to the top, every byte taken as itself.
                args.push_back(":(top,literal)" + s);
                r.scopes.push_back(s);
            }
        }
        parts.clear();
        if (r.failed) return;
        auto run = std::make_unique<Git_run>();
        if (!spawn_git(from_environment_ ? nullptr : r.top.c_str(), args, *run)) {
            fail(r, errno);
            return;
        }
        // The report is read and indexed while the listing goes on.
        run->report = std::make_shared<Report>();
        Git_run *reading = run.get();
        run->reader = workers().queue([reading] {
            reading->read_ok = read_all(reading->fd, reading->report->text);
            if (reading->read_ok) index_report(*reading->report);
            reading->reported.store(true, std::memory_order_release);
        });
        r.running.push_back(std::move(run));
    }

    void fail(Repository &r, int err) {
        if (r.failed) return;
        r.failed = true;
        flush_stdout();
        error(0, err, translate("cannot read git repository %s"), quotearg_colon(r.top.c_str()));
        set_exit_status(false);
    }

    const std::string *real_path(const std::string &dir) {
        auto it = real_.find(dir);
        if (it == real_.end()) {
            char *real = realpath(dir.c_str(), nullptr);
            // A directory whose path cannot be resolved is in no repository;
            // one that could be, but for memory, must not look so.
            if (!real && errno == ENOMEM) xalloc_die();
            it = real_.emplace(dir, real ? std::string(real) : std::string()).first;
            free(real);
        }
        return it->second.empty() ? nullptr : &it->second;
    }

    Place place_of_real_directory(const std::string &real) {
        Repository *r = repository_of(real);
        if (!r) return {};
        Place p{
            r, real == r->top ? std::string() : real.substr(r->top == "/" ? 1 : r->top.size() + 1)};
        if (names_git_directory(p.rel)) return {};
        return p;
    }

    // The repository whose work tree holds the real directory DIR, as git
    // finds it: the nearest directory up from DIR with a ".git", not past
    // a file system's boundary unless the environment allows it; or the
    // one that GIT_DIR and GIT_WORK_TREE name.
    Repository *repository_of(const std::string &dir) {
        if (from_environment_) return in_environment_work_tree(dir);
        if (const auto it = tops_.find(dir); it != tops_.end()) return it->second;
        Repository *r = nullptr;
        struct stat st;
        const std::string dot_git = dir == "/" ? std::string("/.git") : dir + "/.git";
        if (stat(dot_git.c_str(), &st) == 0) {
            r = add_repository(dir);
        } else if (dir != "/") {
            const std::size_t s = dir.rfind('/');
            const std::string up = s == 0 ? std::string("/") : dir.substr(0, s);
            struct stat here, above;
            if (across_file_systems_ ||
                (stat(dir.c_str(), &here) == 0 && stat(up.c_str(), &above) == 0 &&
                 here.st_dev == above.st_dev))
                r = repository_of(up);
        }
        tops_.emplace(dir, r);
        return r;
    }

    Repository *add_repository(const std::string &top) {
        repos_.push_back(std::make_unique<Repository>());
        repos_.back()->top = top;
        return repos_.back().get();
    }

    // With GIT_DIR or GIT_WORK_TREE set, git takes one repository for any
    // directory: the work tree it names, which git tells.
    Repository *in_environment_work_tree(const std::string &dir) {
        if (!environment_asked_) {
            environment_asked_ = true;
            Git_run run;
            std::string out;
            const char *git_dir = getenv("GIT_DIR");
            Repository &r = *add_repository(git_dir && *git_dir ? git_dir : ".");
            if (!spawn_git(nullptr, {"rev-parse", "--show-toplevel"}, run)) {
                fail(r, errno);
            } else {
                const bool read = read_all(run.fd, out);
                close(run.fd);
                if (!git_succeeded(run.pid) || !read || out.size() < 2 || out.back() != '\n') {
                    fail(r, 0);
                } else {
                    out.pop_back();
                    r.top = out;
                    environment_repo_ = &r;
                }
            }
        }
        Repository *r = environment_repo_;
        if (!r) return nullptr;
        const std::string &top = r->top;
        return within(dir, top) || top == "/" ? r : nullptr;
    }

    const bool from_environment_ = getenv("GIT_DIR") || getenv("GIT_WORK_TREE");
    const bool across_file_systems_ = [] {
        const char *v = getenv("GIT_DISCOVERY_ACROSS_FILESYSTEM");
        return v && (!strcasecmp(v, "true") || !strcasecmp(v, "yes") || !strcasecmp(v, "on") ||
                     (*v && strtol(v, nullptr, 10) != 0));
    }();
    bool environment_asked_ = false;
    Repository *environment_repo_ = nullptr;
    std::unordered_map<std::string, std::string> real_;  // "" when it has none
    std::unordered_map<std::string, Repository *> tops_;
    std::vector<std::unique_ptr<Repository>> repos_;
    Listed_directory listed_;  // the last one asked about
};

Git_states::Git_states() : repos_(std::make_unique<Git_repositories>()) {}
Git_states::~Git_states() = default;

void Git_states::announce(const std::string &dirname, const char *name) {
    const Git_repositories::Place p =
        name ? repos_->place_of_entry(dirname, name) : repos_->place_of_directory(dirname);
    if (p.repo) p.repo->announced.push_back(p.rel);
}

void Git_states::start() {
    repos_->start_announced();
}

bool Git_states::reports_pending() const {
    return repos_->reports_pending();
}

Git_state Git_states::state_of(const std::string &dirname, const char *name, bool is_dir) {
    // A listed directory's entries are looked up in its slots, found once.
    if (!dirname.empty() && !strchr(name, '/') &&
        !(name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])))) {
        const Listed_directory &l = repos_->listed(dirname);
        if (!l.repo || !strcmp(name, ".git")) return {};
        return repos_->state_in(*l.repo, l.rel, l.slots, name, l.inherited, is_dir);
    }
    const Git_repositories::Place p = repos_->place_of_entry(dirname, name);
    if (!p.repo) return {};
    Repository &r = *p.repo;
    const std::string_view base = base_of(p.rel);
    if (base == ".git") return {};
    // An operand is asked about alone; a directory's entries all at once.
    const std::string_view dir = parent_of(p.rel);
    repos_->ask(r, dirname.empty() ? p.rel : std::string(dir));
    if (!repos_->settle(r)) return {};
    return repos_->state_in(r, dir, Git_repositories::slots_of(r, dir), base,
                            Git_repositories::inherited(r, dir), is_dir);
}

}  // namespace vek
