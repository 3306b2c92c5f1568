// --git and --git-ignore against git itself: small repositories made here
// (every state git reports, a nested repository, a submodule, a worktree,
// racy entries, names of every byte, a damaged index), each entry's column
// compared with what git status reports for its repository with every
// untracked file listed, and each directory's with the summary rule.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// git, or vek, with a fixed identity and configuration: nothing read from
// the system's or the user's own files.
Command with_git_env(Command c, const Fixture &fx) {
    c.env("GIT_CONFIG_NOSYSTEM", "1").env("HOME", fx.root());
    return c;
}

// Environment variables for git and vek both: GIT_DIR and GIT_WORK_TREE.
using Environment = std::vector<std::pair<std::string, std::string>>;

std::string git(const Fixture &fx, const std::string &dir, std::vector<std::string> args,
                const Environment &env = {}) {
    std::vector<std::string> all = {"-c", "user.name=t",
                                    "-c", "user.email=t@example.invalid",
                                    "-c", "protocol.file.allow=always",
                                    "-c", "init.defaultBranch=main",
                                    "-C", fx.path(dir)};
    all.insert(all.end(), args.begin(), args.end());
    Command c = with_git_env(Command("/usr/bin/git"), fx);
    for (const auto &[name, value] : env)
        c.env(name, value);
    const Result r = run(c.args(all));
    EXPECT_EQ(0, r.status) << "git " << args[0] << " in " << dir << ": " << r.err;
    return r.out;
}

std::vector<std::string> split(const std::string &text, char end) {
    std::vector<std::string> out;
    for (std::size_t at = 0, e; (e = text.find(end, at)) != std::string::npos; at = e + 1)
        out.push_back(text.substr(at, e - at));
    return out;
}

// What git says of one work tree: every path it reports, each untracked
// file on its own, and the tracked paths.
class Oracle {
  public:
    Oracle(const Fixture &fx, const std::string &top, const Environment &env = {}) {
        const std::vector<std::string> records = split(
            git(fx, top,
                {"status", "--porcelain=v1", "-z", "--ignored=matching", "--untracked-files=all"},
                env),
            '\0');
        for (std::size_t i = 0; i < records.size(); i++) {
            const std::string &r = records[i];
            std::string xy = r.substr(0, 2);
            for (char &c : xy)
                if (c == ' ') c = '-';
            reported_[r.substr(3)] = xy;
            if (r[0] == 'R' || r[0] == 'C') i++;  // the source
        }
        for (const std::string &p : split(git(fx, top, {"ls-files", "-z"}, env), '\0'))
            tracked_.insert(p);
    }

    // The column of the path REL, a directory when IS_DIR.
    std::string state(const std::string &rel, bool is_dir) const {
        if (("/" + rel + "/").find("/.git/") != std::string::npos) return "  ";
        if (const auto it = reported_.find(rel); it != reported_.end()) return it->second;
        for (std::size_t s = rel.rfind('/'); s != std::string::npos; s = rel.rfind('/', s - 1)) {
            // Even with every untracked file listed, git reports a
            // repository nested in an untracked place as one directory.
            const auto it = reported_.find(rel.substr(0, s + 1));
            if (it != reported_.end()) return it->second;
            if (s == 0) break;
        }
        if (is_dir && reported_.count(rel + "/") && reported_.at(rel + "/") == "!!") return "!!";
        if (!is_dir) return "--";
        const std::string prefix = rel + "/";
        const auto tracked_below = [&] {
            const auto it = tracked_.lower_bound(prefix);
            return it != tracked_.end() && it->compare(0, prefix.size(), prefix) == 0;
        };
        bool untracked = false;
        const char order[] = "UDRCTMA?";
        std::size_t x = sizeof order, y = sizeof order;
        for (auto it = reported_.lower_bound(prefix);
             it != reported_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
            const std::string &xy = it->second;
            if (xy == "!!") continue;
            if (xy == "??") {
                untracked = true;
                y = std::min(y, std::string(order).find('?'));
                continue;
            }
            if (const std::size_t i = std::string(order).find(xy[0]); i != std::string::npos)
                x = std::min(x, i);
            if (const std::size_t i = std::string(order).find(xy[1]); i != std::string::npos)
                y = std::min(y, i);
        }
        if (untracked && !tracked_below()) return "??";
        return std::string{x < 8 ? order[x] : '-', y < 8 ? order[y] : '-'};
    }

  private:
    std::map<std::string, std::string> reported_;
    std::set<std::string> tracked_;
};

void write(const Fixture &fx, const std::string &rel, const std::string &content) {
    const_cast<Fixture &>(fx).file(rel, content);
}

// The fixture: "r" with every state, "r/inner" nested in it, "r/sub" a
// submodule, "wt" a worktree of r, "m" with a conflict, "plain" in no
// repository, "broken" with a damaged index.
struct Repositories {
    Fixture fx;
    Repositories() {
        fx.dir("r").dir("subsrc").dir("m").dir("plain").dir("broken");
        git(fx, "subsrc", {"init", "-q"});
        write(fx, "subsrc/s", "s\n");
        git(fx, "subsrc", {"add", "s"});
        git(fx, "subsrc", {"commit", "-qm", "s"});

        git(fx, "r", {"init", "-q"});
        for (const char *f : {"staged", "modified", "both", "old", "tc", "racy", "d/gone", "d/kept",
                              "deep/a/b/kept"})
            write(fx, std::string("r/") + f, "1\n");
        write(fx, "r/.gitignore", "*.o\nbuild/\n");
        const std::vector<std::string> names = hostile_names();
        for (std::size_t i = 0; i < names.size(); i++)
            write(fx, "r/bytes/" + names[i], i % 2 ? "1\n" : "");
        git(fx, "r", {"add", "."});
        git(fx, "r", {"commit", "-qm", "one"});
        git(fx, "r",
            {"-c", "protocol.file.allow=always", "submodule", "add", "-q", fx.path("subsrc"),
             "sub"});
        git(fx, "r", {"commit", "-qm", "sub"});
        git(fx, "r", {"worktree", "add", "-q", fx.path("wt")});

        write(fx, "r/staged", "2\n");
        git(fx, "r", {"add", "staged"});
        write(fx, "r/modified", "2\n");
        write(fx, "r/both", "2\n");
        git(fx, "r", {"add", "both"});
        write(fx, "r/both", "3\n");
        git(fx, "r", {"mv", "old", "renamed"});
        write(fx, "r/added", "added\n");
        git(fx, "r", {"add", "added"});
        unlink(fx.path("r/d/gone").c_str());
        unlink(fx.path("r/tc").c_str());
        fx.symlink("r/tc", "staged");
        write(fx, "r/new", "1\n");
        write(fx, "r/ud/f", "1\n");
        write(fx, "r/ud/deeper/g", "1\n");
        write(fx, "r/x.o", "1\n");
        write(fx, "r/build/out", "1\n");
        write(fx, "r/deep/a/b/new", "1\n");
        for (std::size_t i = 0; i < names.size(); i += 3)
            write(fx, "r/bytes/" + names[i], "changed\n");
        write(fx, "r/bytes/untracked\n", "1\n");
        write(fx, "r/sub/s", "changed\n");
        write(fx, "wt/modified", "3\n");

        // Racy: same size, same time stamp as the index records, other bytes.
        struct stat st;
        stat(fx.path("r/racy").c_str(), &st);
        write(fx, "r/racy", "2\n");
        fx.times("r/racy", st.st_mtim);
        stat(fx.path("r/.git/index").c_str(), &st);
        fx.times("r/racy", st.st_mtim);

        fx.dir("r/inner");
        git(fx, "r/inner", {"init", "-q"});
        write(fx, "r/inner/i", "1\n");

        git(fx, "m", {"init", "-q"});
        write(fx, "m/f", "1\n");
        git(fx, "m", {"add", "f"});
        git(fx, "m", {"commit", "-qm", "1"});
        git(fx, "m", {"checkout", "-qb", "other"});
        write(fx, "m/f", "2\n");
        git(fx, "m", {"commit", "-qam", "2"});
        git(fx, "m", {"checkout", "-q", "main"});
        write(fx, "m/f", "3\n");
        git(fx, "m", {"commit", "-qam", "3"});
        run(with_git_env(Command("/usr/bin/git"), fx)
                .args({"-c", "user.name=t", "-c", "user.email=t@example.invalid", "-C",
                       fx.path("m"), "merge", "-q", "other"}));

        write(fx, "plain/p", "1\n");
        git(fx, "broken", {"init", "-q"});
        write(fx, "broken/f", "1\n");
        git(fx, "broken", {"add", "f"});
        write(fx, "broken/.git/index", "DIRC damaged");
    }
};

Command vek_in(const Fixture &fx) {
    return with_git_env(Command(program("vek")).cwd(fx.root()), fx);
}

// The columns of a long listing ended by NULs, name by name.
std::map<std::string, std::string> columns_of(const std::string &out) {
    std::map<std::string, std::string> columns;
    for (const std::string &line : split(out, '\0')) {
        const std::size_t at = line.find(" T ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 6);
        if (line[0] == 'l') name = name.substr(0, name.find(" -> "));
        columns[name] = line.substr(at + 3, 2);
    }
    return columns;
}

// Lists DIR of the fixture (named OPERAND when VEK runs elsewhere) and
// expects each entry's column to be what ORACLE (null: none, outside any
// work tree) says of it as REL/NAME.
void expect_agreement(const Fixture &fx, Command vek, const std::string &dir, const Oracle *oracle,
                      const std::string &rel, const std::string &operand = "") {
    const Result r = run(vek.args(
        {"-la", "--git", "--zero", "-N", "--time-style=+T", operand.empty() ? dir : operand}));
    EXPECT_EQ(0, r.status) << dir << ": " << r.err;
    EXPECT_EQ("", r.err);
    std::map<std::string, std::string> columns = columns_of(r.out);
    const std::vector<std::string> names = directory_order(fx.path(dir), true);
    EXPECT_EQ(names.size(), columns.size()) << dir;
    for (const std::string &name : names) {
        if (name == "." || name == "..") continue;  // the directories' own
        struct stat st;
        lstat(fx.path(dir + "/" + name).c_str(), &st);
        const std::string path = rel.empty() ? name : rel + "/" + name;
        const std::string expected = oracle ? oracle->state(path, S_ISDIR(st.st_mode)) : "  ";
        EXPECT_EQ(expected, columns[name]) << dir << "/" << escaped(name);
    }
}

TEST(GitColumn, EveryEntryAgreesWithGit) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    struct Place {
        const char *dir;  // listed
        const char *top;  // its repository's work tree, "" for none
        const char *rel;  // the directory in it
    };
    const Place places[] = {
        {"r", "r", ""},
        {"r/d", "r", "d"},
        {"r/bytes", "r", "bytes"},
        {"r/ud", "r", "ud"},
        {"r/deep/a", "r", "deep/a"},
        {"r/build", "r", "build"},
        {"r/inner", "r/inner", ""},
        {"r/sub", "r/sub", ""},
        {"wt", "wt", ""},
        {"m", "m", ""},
        {"plain", "", ""},
    };
    for (const Place &p : places) {
        std::optional<Oracle> oracle;
        if (*p.top) oracle.emplace(fx, p.top);
        expect_agreement(fx, vek_in(fx), p.dir, oracle ? &*oracle : nullptr, p.rel);
    }
}

TEST(GitColumn, SomeStatesAsWritten) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    const Result r = run(vek_in(fx).args({"-l", "--git", "--zero", "-N", "--time-style=+T", "r"}));
    const std::map<std::string, std::string> c = columns_of(r.out);
    const std::pair<const char *, const char *> expected[] = {
        {"staged", "M-"}, {"modified", "-M"}, {"both", "MM"},  {"renamed", "R-"},
        {"added", "A-"},  {"tc", "-T"},       {"racy", "-M"},  {"new", "??"},
        {"ud", "??"},     {"x.o", "!!"},      {"build", "!!"}, {"d", "-D"},
        {"deep", "-?"},   {"inner", "??"},    {"sub", "-M"},   {"bytes", "-M"},
    };
    for (const auto &[name, state] : expected)
        EXPECT_EQ(state, c.at(name)) << name;
    const Result m = run(vek_in(fx).args({"-l", "--git", "--zero", "-N", "--time-style=+T", "m"}));
    EXPECT_EQ("UU", columns_of(m.out).at("f"));
}

// Under -R, each object of every directory carries its state, asked of
// each repository once.
TEST(GitColumn, RecursiveJsonAgreesWithGit) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    const Result r = run(vek_in(fx).args({"-Ra", "--json", "--git", "r"}));
    EXPECT_EQ(0, r.status) << r.err;
    Oracle outer(fx, "r"), inner(fx, "r/inner"), sub(fx, "r/sub");
    std::size_t checked = 0;
    for (const std::string &line : split(r.out, '\n')) {
        const std::size_t p = line.find("{\"path\":\"r/");
        ASSERT_EQ(0u, p) << line;
        const std::string path = line.substr(11, line.find('"', 11) - 11);
        if (path.find('\\') != std::string::npos || line.find("_bytes") != std::string::npos)
            continue;  // escaped names are checked in the long listings
        const std::string base = path.substr(path.rfind('/') + 1);
        if (base == "." || base == "..") continue;
        const bool is_dir = line.find("\"type\":\"directory\"") != std::string::npos;
        const Oracle *o = &outer;
        std::string rel = path;
        for (const auto &[prefix, oracle] :
             {std::pair<std::string, const Oracle *>{"inner/", &inner}, {"sub/", &sub}})
            if (path.starts_with(prefix)) {
                o = oracle;
                rel = path.substr(prefix.size());
            }
        const std::string expected = o->state(rel, is_dir);
        const std::size_t g = line.find(",\"git\":\"");
        if (expected == "  ") {
            EXPECT_EQ(std::string::npos, g) << line;
        } else {
            ASSERT_NE(std::string::npos, g) << line;
            EXPECT_EQ(expected, line.substr(g + 8, 2)) << line;
        }
        checked++;
    }
    EXPECT_GT(checked, 40u);
}

// While git has not reported, a recursive listing reads the directories
// below the one at hand ahead of their turn; git slowed down makes sure it
// does. What it lists of them must be what one thread, reading each
// directory in its turn, lists.
TEST(GitColumn, DirectoriesReadWhileGitRunsListAsInTheirTurn) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    const_cast<Fixture &>(fx).file("bin/git", "#!/bin/sh\nsleep 0.5\nexec /usr/bin/git \"$@\"\n",
                                   0755);
    const char *path = getenv("PATH");
    const std::string slow_path = fx.path("bin") + ":" + (path ? path : "/usr/bin:/bin");
    const std::pair<const char *, const char *> cases[] = {{"-laR", "r"}, {"-lR", "r/"}};
    for (const auto &[options, operand] : cases) {
        const std::vector<std::string> args = {options, "--git", "--time-style=+T", operand};
        const Result ahead =
            run(vek_in(fx).env("PATH", slow_path).env("VEK_THREADS", "4").args(args));
        const Result in_turn = run(vek_in(fx).env("VEK_THREADS", "1").args(args));
        EXPECT_EQ(0, ahead.status) << ahead.err;
        EXPECT_EQ("", ahead.err);
        EXPECT_NE(std::string::npos, ahead.out.find("\nr/deep/a/b:\n")) << options;
        EXPECT_EQ(in_turn.out, ahead.out) << options;
    }
}

TEST(GitColumn, UnreadableRepositoryAndNoLongFormat) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    expect_cases(vek_in(fx), {
                                 {{"-l", "--git", "--time-style=+T", "broken"},
                                  "total 4\n-rw-r--r-- 1 root root 2 T    f\n",
                                  "vek: cannot read git repository " + fx.path("broken") + "\n",
                                  1},
                                 {{"-1", "--git", "plain"}, "p\n"},
                                 {{"-l", "--git", "--time-style=+T", "-d", "plain"},
                                  "drwxr-xr-x 2 root root 4096 T    plain\n"},
                                 {{"-l", "--git", "--time-style=+T", "plain/p"},
                                  "-rw-r--r-- 1 root root 2 T    plain/p\n"},
                                 {{"-l", "--git", "--time-style=+T", "r/staged", "r/new"},
                                  "-rw-r--r-- 1 root root 2 T ?? r/new\n"
                                  "-rw-r--r-- 1 root root 2 T M- r/staged\n"},
                             });
    // No git to be found: one report, no column.
    expect_case(
        vek_in(fx).env("PATH", "/nonexistent"),
        {{"-l", "--git", "--time-style=+T", "plain", "broken"},
         "broken:\ntotal 4\n-rw-r--r-- 1 root root 2 T    f\n\n"
         "plain:\ntotal 4\n-rw-r--r-- 1 root root 2 T    p\n",
         "vek: cannot read git repository " + fx.path("broken") + ": No such file or directory\n",
         1});
}

// Inside an untracked directory git lists files, not directories: one
// that holds nothing but ignored files, or nothing, has nothing untracked
// below it, and sums up as "--"; one with an untracked file is "??".
TEST(GitColumn, UntrackedDirectoryHoldingOnlyIgnoredFiles) {
    Fixture fx;
    fx.dir("q");
    git(fx, "q", {"init", "-q"});
    write(fx, "q/.gitignore", "*.o\n");
    git(fx, "q", {"add", "."});
    git(fx, "q", {"commit", "-qm", "1"});
    write(fx, "q/u/f", "");
    write(fx, "q/u/ign/a.o", "");
    write(fx, "q/u/mixed/deeper/b.o", "");
    write(fx, "q/u/mixed/g", "");
    write(fx, "q/u/onlyign/c.o", "");
    write(fx, "q/u/onlyign/deeper/d.o", "");
    fx.dir("q/u/empty").dir("q/only").dir("q/only/ign");
    write(fx, "q/only/ign/e.o", "");
    expect_case(vek_in(fx), {{"-lR", "--git", "--time-style=+T", "-g", "q/u"},
                             "q/u:\n"
                             "total 16\n"
                             "drwxr-xr-x 2 root 4096 T -- empty\n"
                             "-rw-r--r-- 1 root    0 T ?? f\n"
                             "drwxr-xr-x 2 root 4096 T -- ign\n"
                             "drwxr-xr-x 3 root 4096 T ?? mixed\n"
                             "drwxr-xr-x 3 root 4096 T -- onlyign\n"
                             "\n"
                             "q/u/empty:\n"
                             "total 0\n"
                             "\n"
                             "q/u/ign:\n"
                             "total 0\n"
                             "-rw-r--r-- 1 root 0 T !! a.o\n"
                             "\n"
                             "q/u/mixed:\n"
                             "total 4\n"
                             "drwxr-xr-x 2 root 4096 T -- deeper\n"
                             "-rw-r--r-- 1 root    0 T ?? g\n"
                             "\n"
                             "q/u/mixed/deeper:\n"
                             "total 0\n"
                             "-rw-r--r-- 1 root 0 T !! b.o\n"
                             "\n"
                             "q/u/onlyign:\n"
                             "total 4\n"
                             "-rw-r--r-- 1 root    0 T !! c.o\n"
                             "drwxr-xr-x 2 root 4096 T -- deeper\n"
                             "\n"
                             "q/u/onlyign/deeper:\n"
                             "total 0\n"
                             "-rw-r--r-- 1 root 0 T !! d.o\n"});
    const Oracle oracle(fx, "q");
    for (const char *rel : {"", "u", "u/ign", "u/mixed", "u/mixed/deeper", "u/onlyign", "only"})
        expect_agreement(fx, vek_in(fx), *rel ? std::string("q/") + rel : "q", &oracle, rel);
}

// GIT_DIR and GIT_WORK_TREE name the repository for every directory, as
// git takes them; a directory outside that work tree is outside any.
TEST(GitColumn, RepositoryNamedByTheEnvironment) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    const Environment env = {{"GIT_DIR", fx.path("r/.git")}, {"GIT_WORK_TREE", fx.path("r")}};
    Command vek = vek_in(fx);
    for (const auto &[name, value] : env)
        vek.env(name, value);
    const Oracle oracle(fx, "r", env);
    expect_agreement(fx, vek, "r", &oracle, "");
    expect_agreement(fx, vek, "r/deep/a", &oracle, "deep/a");
    // r/inner's own repository is not the one the environment names.
    expect_agreement(fx, vek, "r/inner", &oracle, "inner");
    expect_agreement(fx, vek, "m", nullptr, "");
    // GIT_DIR alone: the current directory is the work tree's top.
    const Environment dir_only = {{"GIT_DIR", fx.path("r/.git")}};
    const Oracle from_top(fx, "r", dir_only);
    expect_agreement(fx, vek_in(fx).cwd(fx.path("r")).env("GIT_DIR", fx.path("r/.git")), "r",
                     &from_top, "", ".");
}

// Entries a sparse checkout leaves out are not in the work tree, and git
// does not report them; what is checked out, or made there, is reported.
TEST(GitColumn, SparseCheckout) {
    Fixture fx;
    fx.dir("s");
    git(fx, "s", {"init", "-q"});
    for (const char *f : {"top", "in/a", "in/deep/b", "out/c", "out/deep/d"})
        write(fx, std::string("s/") + f, "1\n");
    git(fx, "s", {"add", "."});
    git(fx, "s", {"commit", "-qm", "1"});
    git(fx, "s", {"sparse-checkout", "set", "in"});
    write(fx, "s/in/a", "2\n");
    write(fx, "s/in/new", "1\n");
    write(fx, "s/out/made", "1\n");
    expect_case(vek_in(fx), {{"-l", "--git", "--time-style=+T", "-g", "s"},
                             "total 12\n"
                             "drwxr-xr-x 3 root 4096 T -M in\n"
                             "drwxr-xr-x 2 root 4096 T -? out\n"
                             "-rw-r--r-- 1 root    2 T -- top\n"});
    const Oracle oracle(fx, "s");
    for (const char *rel : {"", "in", "in/deep", "out"})
        expect_agreement(fx, vek_in(fx), *rel ? std::string("s/") + rel : "s", &oracle, rel);
}

TEST(GitIgnore, IgnoredEntriesAreNotListedNorEntered) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    expect_cases(vek_in(fx),
                 {
                     {{"--git-ignore", "-1", "r/ud", "r/build"}, "r/build:\n\nr/ud:\ndeeper\nf\n"},
                 });
    const Result all = run(vek_in(fx).args({"-1", "r"}));
    const Result kept = run(vek_in(fx).args({"-1", "--git-ignore", "r"}));
    EXPECT_NE(std::string::npos, all.out.find("x.o\n"));
    EXPECT_EQ(std::string::npos, kept.out.find("x.o\n"));
    EXPECT_EQ(std::string::npos, kept.out.find("build\n"));
    std::string expected = all.out;
    for (const char *gone : {"build\n", "x.o\n"})
        expected.erase(expected.find(gone), strlen(gone));
    EXPECT_EQ(expected, kept.out);
    const Result tree = run(vek_in(fx).args({"-R1", "--git-ignore", "r"}));
    EXPECT_EQ(std::string::npos, tree.out.find("r/build:"));
    EXPECT_NE(std::string::npos, tree.out.find("r/ud:"));
}

TEST(GitOptions, KeptAbbreviationGroupsDirectoriesFirst) {
    Fixture fx;
    fx.file("a").dir("b");
    expect_cases(Command(program("vek")).cwd(fx.root()),
                 {{{"-1", "--g"}, "b\na\n"},
                  {{"-1", "--gi"},
                   "",
                   "vek: option '--gi' is ambiguous; possibilities: '--git' '--git-ignore'\n"
                   "Try 'vek --help' for more information.\n",
                   2}});
}

// A long tree shows the same column as the long listing of each directory,
// and --git-ignore keeps what git ignores out of the tree.
TEST(GitColumn, TreesShowTheColumnOfEachDirectory) {
    Repositories repos;
    const Fixture &fx = repos.fx;
    const std::vector<std::string> common = {"--git", "--zero", "-N", "--time-style=+T"};
    for (const char *dir : {"r", "r/deep"}) {
        std::vector<std::string> flat = {"-l", dir}, tree = {"-l", "--tree=1", dir};
        flat.insert(flat.end(), common.begin(), common.end());
        tree.insert(tree.end(), common.begin(), common.end());
        const std::map<std::string, std::string> expected =
            columns_of(run(vek_in(fx).args(flat)).out);
        const Result r = run(vek_in(fx).env("LC_ALL", "C").args(tree));
        EXPECT_EQ(0, r.status) << r.err;
        std::size_t lines = 0;
        for (const std::string &line : split(r.out, '\0')) {
            const std::size_t at = line.find(" T ");
            // The state, a space, the branch ("|-- " or "`-- "), the name;
            // the operand's own line has no branch.
            if (at == std::string::npos || line.size() < at + 10 ||
                (line.compare(at + 6, 4, "|-- ") != 0 && line.compare(at + 6, 4, "`-- ") != 0))
                continue;
            std::string name = line.substr(at + 10);
            if (line[0] == 'l') name = name.substr(0, name.find(" -> "));
            ASSERT_TRUE(expected.count(name)) << dir << ": " << escaped(line);
            EXPECT_EQ(expected.at(name), line.substr(at + 3, 2)) << dir << "/" << escaped(name);
            lines++;
        }
        EXPECT_EQ(expected.size(), lines) << dir;
    }
    const std::string kept = run(vek_in(fx).args({"--tree", "--git-ignore", "r"})).out;
    EXPECT_EQ(std::string::npos, kept.find(" build\n")) << kept;
    EXPECT_EQ(std::string::npos, kept.find(" x.o\n")) << kept;
    EXPECT_NE(std::string::npos, kept.find(" staged\n")) << kept;
}

}  // namespace
}  // namespace vek::e2e
