// A file system whose every status, ACL and link query waits (the
// slow_queries shim) lists exactly as one that answers at once: output,
// messages and status, whatever the number of threads and of queries in
// flight the program chooses, with entries it may not read, dangling links,
// and entries that vanish while they are being examined. The shim also
// makes the file system's type one that answers over the network, so that
// the program keeps as many queries in flight as it would there.
#include <sys/xattr.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// The entries removed when first queried, and those removed between their
// status and their ACL or link query: each one's Nth query finds it gone.
// Under recursion a directory may be opened ahead, before its status is
// asked for, so there only files and links vanish.
const char *const removals = "gone-file:1,gone-dir:1,gone-acl:2,gone-link:2";
const char *const recursive_removals = "gone-file:1,gone-acl:2,gone-link:2";

// An access ACL that grants user 1000 reading, beyond the permission bits.
void give_acl(const std::string &path) {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {
        {0x01, 6, ~0u}, {0x02, 4, 1000}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
    char value[4 + sizeof entries];
    const std::uint32_t version = 2;
    std::memcpy(value, &version, 4);
    std::memcpy(value + 4, entries, sizeof entries);
    // Without ACLs on the test's file system the file just has none.
    setxattr(path.c_str(), "system.posix_acl_access", value, sizeof value, 0);
}

// About ninety entries in t: files of several sizes and modes, one with an
// ACL, links to a file, a directory and nowhere, a pipe and a socket, a
// directory nobody may open and one whose entries nobody may examine, a
// subtree of 5 directories of 10 files, and the entries to remove. t lets
// anyone remove its entries, and it is never listed as an entry itself, so
// the removals change nothing else the listing shows.
void make_tree(Fixture &fx) {
    const timespec when = utc(2024, 3, 1, 12, 0, 0, 500);
    std::vector<std::string> made;
    const auto add = [&](const std::string &rel) { made.push_back(rel); };
    for (int i = 0; i < 20; i++) {
        const std::string name = "t/f" + std::to_string(i);
        fx.file(name, std::string(static_cast<std::size_t>(i * 37), 'x'), i % 3 ? 0644 : 0755);
        add(name);
    }
    give_acl(fx.path("t/f1"));
    fx.symlink("t/to-file", "f2").symlink("t/to-dir", "sub").symlink("t/dangling", "nowhere");
    fx.fifo("t/pipe").socket("t/socket");
    add("t/to-file"), add("t/to-dir"), add("t/dangling"), add("t/pipe"), add("t/socket");
    for (int d = 0; d < 5; d++)
        for (int f = 0; f < 10; f++) {
            const std::string name = "t/sub/d" + std::to_string(d) + "/e" + std::to_string(f);
            fx.file(name, std::string(static_cast<std::size_t>(f), 'y'));
            add(name);
        }
    // A loop under -L. It leads to t/sub, whose time stamp is fixed: that of
    // t changes as its entries are removed during the run.
    fx.symlink("t/sub/d0/up", "..").symlink("t/sub/d1/lost", "../../missing");
    add("t/sub/d0/up"), add("t/sub/d1/lost");
    fx.file("t/blind/a").file("t/blind/b");
    add("t/blind/a"), add("t/blind/b");
    fx.file("t/gone-file", "gone").file("t/gone-acl", "gone").dir("t/gone-dir");
    fx.symlink("t/gone-link", "f3");
    add("t/gone-file"), add("t/gone-acl"), add("t/gone-dir"), add("t/gone-link");
    for (int d = 0; d < 5; d++)
        add("t/sub/d" + std::to_string(d));
    for (const char *dir : {"t/sub", "t/blind", "t/closed"})
        add(dir);
    fx.dir("t/closed/inside");
    add("t/closed/inside");
    for (const auto &rel : made)
        fx.times(rel, when);
    fx.chmod("t/blind", 0444).chmod("t/closed", 0).chmod("t", 0777);
}

// R with what differs between two trees made alike: the root's path (in
// links), and the inode numbers and change and birth times (in JSON).
Result same_tree_texts(Result r, const std::string &root) {
    for (std::size_t at; (at = r.out.find(root)) != std::string::npos;)
        r.out.replace(at, root.size(), "ROOT");
    static const std::regex made(R"re("(inode":[0-9]+|[cb]time":"[^"]*"))re");
    r.out = std::regex_replace(r.out, made, "\"made\"");
    return r;
}

TEST(SlowFileSystem, ListsAsWithoutWaiting) {
    {
        Fixture fx;
        make_tree(fx);
        const Result probe = run(vek_unprivileged(fx).args({"-d", "t"}));
        if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    }
    struct Case {
        std::vector<std::string> args;
        const char *removed;
        // What the listing must report, so that it is known to have met the
        // unreadable and the vanished entries.
        std::vector<std::string> reported;
    } const cases[] = {
        {{"-l"}, removals, {"t/gone-file", "t/gone-dir", "t/gone-acl", "t/gone-link"}},
        {{"-lR"},
         recursive_removals,
         {"t/gone-file", "t/gone-acl", "t/gone-link", "t/closed", "t/blind/"}},
        {{"-lRL"},
         recursive_removals,
         {"t/gone-file", "t/gone-acl", "t/dangling", "t/sub/d1/lost"}},
        {{"--color=always"}, removals, {"t/gone-file", "t/gone-dir"}},
        {{"-1", "-R"}, recursive_removals, {"t/closed"}},
        {{"--json"}, removals, {"t/gone-file", "t/gone-dir", "t/gone-acl", "t/gone-link"}},
        {{"-lR", "--hyperlink=always"}, recursive_removals, {"t/gone-file", "t/closed"}},
        {{"--zero", "-lRL"}, recursive_removals, {"t/gone-acl", "t/dangling"}},
    };
    // The type of a FUSE file system.
    const std::string remote = "0x65735546";
    const auto list = [](const Case &c, const char *delay_us, const char *threads,
                         const std::string &fs_type = {}) {
        Fixture fx;
        make_tree(fx);
        Command spec = with_shim(vek_unprivileged(fx), "slow_queries");
        spec.env("VEK_QUERY_DELAY_US", delay_us).env("VEK_QUERY_REMOVE", c.removed);
        if (!fs_type.empty()) spec.env("VEK_QUERY_FS_TYPE", fs_type);
        if (threads)
            spec.env("VEK_THREADS", threads);
        else
            spec.unset("VEK_THREADS");
        return same_tree_texts(run(spec.args(c.args).arg("t")), fx.root());
    };
    for (const auto &c : cases) {
        const Result at_once = list(c, "0", "1");
        const std::string what = testing::PrintToString(c.args);
        EXPECT_NE(std::string::npos, at_once.out.find("f19")) << what << at_once;
        for (const auto &name : c.reported)
            EXPECT_NE(std::string::npos, at_once.err.find(name)) << what << " " << name << at_once;
        struct Run {
            const char *threads;  // null: VEK_THREADS unset
            std::string fs_type;  // empty: the real one
        } const runs[] = {{nullptr, remote}, {nullptr, ""}, {"1", remote}, {"8", remote}};
        for (const auto &way : runs) {
            const Result slow = list(c, "1000", way.threads, way.fs_type);
            const std::string label = what + " threads " + (way.threads ? way.threads : "unset") +
                                      " type " + (way.fs_type.empty() ? "real" : way.fs_type);
            EXPECT_BYTES_EQ(at_once.out, slow.out) << label;
            EXPECT_BYTES_EQ(at_once.err, slow.err) << label;
            EXPECT_EQ(at_once.status, slow.status) << label << slow;
        }
    }
}

}  // namespace
}  // namespace vek::e2e
