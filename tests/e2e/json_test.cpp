// --json: one object a listed entry, read back with jq: every field on every
// kind of file, names of any bytes, what is listed and in which order, and
// the diagnostics and exit status of the same listing without it.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Runs vek with --json on fixture directories and checks the objects it writes, one a line. The
// tests hand the output to jq() with a filter that turns each object into lines of plain fields,
// and compare these with values asked of the system or with the program's other listings. Where
// names may hold any bytes the filters encode them in base64, which decode_base64() undoes, so
// that newlines and invalid UTF-8 survive split_lines(). Order matters around access times: a
// status is taken before the run that may change it, or one run is made ahead of those compared.
Command in(const Fixture &fx, const char *name = "vek") {
    return std::move(Command(program(name)).cwd(fx.root()));
}

// Runs FILTER over each line of LINES, each read as a JSON text of its own
// (jq fails on a line that is not one); the raw output, one line a result.
std::string jq(const std::string &lines, const std::string &filter) {
    Fixture scratch;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before jq opens it.
    std::ofstream(scratch.path("in"), std::ios::binary) << lines;
    const Result r =
        run(Command("/usr/bin/jq").args({"-r", "-R", "fromjson | " + filter, scratch.path("in")}));
    // An EXPECT, because ASSERT cannot be used in a function that returns a value; the caller goes
    // on with whatever jq wrote.
    EXPECT_EQ(0, r.status) << r.err << "\nin:\n" << escaped(lines);
    return r.out;
}

// Only text ended by a newline counts as a line: "a\n\nb" gives "a" and "", and the "b" is
// dropped. Tests that count lines therefore also notice a last line left unterminated.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

std::string decode_base64(const std::string &text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // bits collects six bits a digit and n counts those not yet written out. For "TWE=" the digits
    // are 19, 22 and 4: after the second n is 12, so "M" is written and 4 bits stay; after the
    // third n is 10, so "a" is written and the 2 left over are padding.
    unsigned bits = 0, n = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::size_t d = digits.find(c);
        // A character outside the alphabet fails the test, but decoding goes on, so the result is
        // then meaningless.
        EXPECT_NE(std::string::npos, d) << text;
        // Bytes already written are shifted up and out of the unsigned value, which is well
        // defined, so bits needs no clearing.
        bits = bits << 6 | static_cast<unsigned>(d);
        n += 6;
        if (n >= 8) {
            n -= 8;
            // The shift leaves the n pending bits behind, and the mask cuts off the older ones
            // above the byte.
            out += static_cast<char>(bits >> n & 0xff);
        }
    }
    return out;
}

// A stamp as RFC 3339 in UTC with nanoseconds, through the C library.
std::string rfc3339(const timespec &t) {
    struct tm tm;
    gmtime_r(&t.tv_sec, &tm);
    char buf[64];
    const std::size_t n = strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    // Continues at the end of what strftime() wrote. The nanoseconds are padded to nine digits, so
    // 5 gives ".000000005"; they count forward from the second even when the seconds are negative.
    snprintf(buf + n, sizeof buf - n, ".%09ldZ", t.tv_nsec);
    return buf;
}

// The birth time of REL as statx tells it, or "" when it does not.
std::string birth_time(const Fixture &fx, const std::string &rel) {
    struct statx sx;
    // statx() may succeed without a birth time, so the mask has to be looked at as well. Symbolic
    // links are not followed: the time wanted is that of the link itself.
    if (statx(AT_FDCWD, fx.path(rel).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
        !(sx.stx_mask & STATX_BTIME))
        return "";
    return rfc3339({sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec});
}

// Makes one line of ten fields from each object, with "-" for a member that does not apply. A
// directory's size is also "-", since it depends on the file system. has() tells an absent
// target_type, shown as "-", from one that is present but null, shown as "null", as for a link
// that leads nowhere.
const char *const kSummary =
    R"jq([.name, .type, (.mode|tostring), .permissions, (.acl|tostring), (.links|tostring),)jq"
    R"jq( (if .type == "directory" then "-" else (.size|tostring) end),)jq"
    R"jq( (if .device then "\(.device.major),\(.device.minor)" else "-" end),)jq"
    R"jq( (if has("target") then .target else "-" end),)jq"
    R"jq( (if has("target_type") then (.target_type // "null") else "-" end)] | join(" "))jq";

TEST(Json, EveryKindOfFile) {
    Fixture fx;
    fx.file("t/file", "hello world\n")
        .hardlink("t/hard", "t/file")
        .file("t/exec", "", 0755)
        .file("t/suid", "", 04755)
        .file("t/sgid", "", 02644)
        .dir("t/dir")
        .dir("t/sticky", 01777)
        .symlink("t/link", "file")
        .symlink("t/dirlink", "dir")
        .symlink("t/dangling", "nowhere")
        .symlink("t/loop1", "loop2")
        .symlink("t/loop2", "loop1")
        .fifo("t/fifo")
        .socket("t/sock");
    // Making device nodes takes privileges the test may not have; without them their two lines are
    // left out of the expected text.
    const bool devices = fx.device("t/chr", Device::character, 1, 3) &&
                         fx.device("t/blk", Device::block, 8, 1, 0660);
    // setfacl may be missing or the file system may have no ACLs, so what is expected of t/exec
    // follows from its exit status. The entry gives only read, which the group already has, so the
    // mask stays r-x and the mode stays 0755.
    const bool acl =
        run(Command("/usr/bin/setfacl").args({"-m", "u:4000000:r", fx.path("t/exec")})).status == 0;
    // The second argument is the access time, the third the modification time, here one second
    // before the epoch plus 5 nanoseconds. t/hard is the same inode and gets both as well.
    fx.times("t/file", utc(2026, 12, 21, 10, 15, 30, 123456789), stamp(-1, 5));

    // Reading a link may change its access time: the status first.
    std::map<std::string, struct stat> status;
    for (const std::string &name : directory_order(fx.path("t")))
        ASSERT_EQ(0, lstat(fx.path("t/" + name).c_str(), &status[name])) << name;
    const Result r = run(in(fx).args({"--json", "t"}));
    ASSERT_EQ(0, r.status) << r.err;
    // Modes are in decimal: 0755 is 493, 0644 is 420, and 04755 is 2048 + 493 = 2541. A symbolic
    // link's size is the length of its target, 7 for "nowhere". The lines stand in the order of
    // the listing, by name.
    std::string expected;
    if (devices) expected += "blk block-device 432 brw-rw---- false 1 0 8,1 - -\n";
    if (devices) expected += "chr char-device 420 crw-r--r-- false 1 0 1,3 - -\n";
    expected += text(R"(
dangling symlink 511 lrwxrwxrwx false 1 7 - nowhere null
dir directory 493 drwxr-xr-x false 2 - - - -
dirlink symlink 511 lrwxrwxrwx false 1 3 - dir directory
)");
    expected +=
        "exec regular 493 -rwxr-xr-x " + std::string(acl ? "true" : "false") + " 1 0 - - -\n";
    expected += text(R"(
fifo fifo 420 prw-r--r-- false 1 0 - - -
file regular 420 -rw-r--r-- false 2 12 - - -
hard regular 420 -rw-r--r-- false 2 12 - - -
link symlink 511 lrwxrwxrwx false 1 4 - file regular
loop1 symlink 511 lrwxrwxrwx false 1 5 - loop2 null
loop2 symlink 511 lrwxrwxrwx false 1 5 - loop1 null
sgid regular 1444 -rw-r-Sr-- false 1 0 - - -
sock socket 493 srwxr-xr-x false 1 0 - - -
sticky directory 1023 drwxrwxrwt false 2 - - - -
suid regular 2541 -rwsr-xr-x false 1 0 - - -
)");
    EXPECT_BYTES_EQ(expected, jq(r.out, kSummary));

    // The numbers and names of the system's own status, the members in
    // their order, and the time stamps.
    for (
        const std::string &line : split_lines(jq(
            r.out,
            R"jq([.name, (keys_unsorted|join(",")), .inode, .uid, .gid, .blocks, .user,)jq"
            R"jq( .group, .mtime, .atime, .ctime, (.btime // "-")] | map(tostring) | join(" "))jq"))) {
        // The name ends at the first blank, which works because no name in this fixture has one.
        const std::string name = line.substr(0, line.find(' '));
        // Has to come before status[name], which would insert an empty status for an unknown name
        // and spoil the count of entries at the end.
        ASSERT_EQ(1u, status.count(name)) << name;
        const struct stat &st = status[name];
        // keys_unsorted keeps the members in the order written, so this string fixes their order
        // as well as their presence.
        std::string keys =
            "path,name,type,mode,permissions,acl,inode,links,uid,gid,user,group,size,blocks";
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) keys += ",device";
        keys += ",mtime,atime,ctime";
        const std::string btime = birth_time(fx, "t/" + name);
        // Whether there is a btime depends on the file system, so statx() decides whether the
        // member is expected.
        if (!btime.empty()) keys += ",btime";
        // Both members are there for every symbolic link, even a dangling one or one in a loop,
        // whose target_type is null.
        if (S_ISLNK(st.st_mode)) keys += ",target,target_type";
        // Following one link of the loop reads the other, which may change
        // its access time before it is examined.
        std::vector<std::string> fields;
        // Runs while start <= line.size(), so an empty last field would still be counted. With no
        // blank left, find() gives npos, min() makes that the line's length, and the next start
        // lies past the end.
        for (std::size_t start = 0, end; start <= line.size(); start = end + 1) {
            end = std::min(line.find(' ', start), line.size());
            fields.push_back(line.substr(start, end - start));
        }
        // Guards the index 9 below. A user or group name with a blank in it would give more than
        // twelve fields and stop here.
        ASSERT_EQ(12u, fields.size()) << line;
        // For loop1 and loop2 the printed access time is taken as the expected one, so it is in
        // effect not compared.
        const std::string atime = name.rfind("loop", 0) == 0 ? fields[9] : rfc3339(st.st_atim);
        const passwd *pw = getpwuid(st.st_uid);
        const group *gr = getgrgid(st.st_gid);
        // An owner without a name is null in JSON, which tostring in the filter turns into the
        // same "null" that is put here.
        const std::string want = name + " " + keys + " " + std::to_string(st.st_ino) + " " +
                                 std::to_string(st.st_uid) + " " + std::to_string(st.st_gid) + " " +
                                 std::to_string(st.st_blocks) + " " + (pw ? pw->pw_name : "null") +
                                 " " + (gr ? gr->gr_name : "null") + " " + rfc3339(st.st_mtim) +
                                 " " + atime + " " + rfc3339(st.st_ctim) + " " +
                                 (btime.empty() ? "-" : btime);
        EXPECT_BYTES_EQ(want, line);
    }
    // Numbers, booleans and strings as such, never numbers in strings.
    const std::string types = jq(
        r.out,
        R"jq([(.mode, .inode, .links, .uid, .gid, .size, .blocks, .device.major?, .device.minor?))jq"
        R"jq( | select(. != null) | type] + [.acl | type] + [.user, .group, .mtime, .atime,)jq"
        R"jq( .ctime, .permissions, .type | type] | unique | join(","))jq");
    // unique sorts the type names and drops repeats, so each object gives this one line. The
    // filter skips a missing device, but a null user or group would add "null", so the files'
    // owner and group need names here.
    for (const std::string &line : split_lines(types))
        EXPECT_EQ("boolean,number,string", line);
    // One object for each file whose status was taken: none missing and none extra.
    EXPECT_EQ(status.size(), split_lines(types).size());
    EXPECT_BYTES_EQ("1969-12-31T23:59:59.000000005Z 2026-12-21T10:15:30.123456789Z\n",
                    jq(r.out, R"jq(select(.name == "file") | "\(.mtime) \(.atime)")jq"));
}

TEST(Json, OwnersWithoutNamesAreNull) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    // The expected nulls hold only on a system that has no names for these two ids.
    if (getpwuid(4000000) || getgrgid(4000001)) GTEST_SKIP() << "ids 4000000, 4000001 have names";
    Fixture fx;
    fx.file("o");
    ASSERT_EQ(0, lchown(fx.path("o").c_str(), 4000000, 4000001));
    const Result r = run(in(fx).args({"--json", "-n", "o"}));
    // The filter subtracts 3996000 from the group id, so 4000001 is expected as 4001. A null put
    // into a jq string comes out as "null".
    EXPECT_BYTES_EQ("4000000 4001 null null\n",
                    jq(r.out, R"jq("\(.uid) \(.gid - 3996000) \(.user) \(.group)")jq"));
}

// The directory part of a path is written once for all the entries of a
// directory: its bytes still come back exactly, whatever the directory's and
// the entry's names, valid UTF-8 or not, each read with its own text.
TEST(Json, PathsInDirectoriesOfAnyBytesRoundTrip) {
    Fixture fx;
    const std::vector<std::string> names = hostile_names();
    for (const std::string &dir : names)
        for (const std::string &name :
             {std::string("plain"), std::string("\xff\xfe"), names.back()})
            fx.file("t/" + dir + "/" + name);
    const Result r = run(in(fx).args({"--json", "-R", "t"}));
    ASSERT_EQ(0, r.status) << r.err;
    // Each line has two base64 fields: the exact bytes, from path_bytes if the object has it and
    // otherwise from path, and then the text of path. Directories are listed as well under -R and
    // are dropped by the select.
    const char *const paths =
        R"jq(select(.type == "regular") | )jq"
        R"jq((if has("path_bytes") then .path_bytes else (.path|@base64) end))jq"
        R"jq( + " " + (.path|@base64))jq";
    // Sets, because the order of the listing is not what is tested here.
    std::set<std::string> want, got;
    for (const std::string &dir : names)
        for (const std::string &name :
             {std::string("plain"), std::string("\xff\xfe"), names.back()})
            want.insert("t/" + dir + "/" + name);
    const std::string r1 = "\xef\xbf\xbd";
    for (const std::string &line : split_lines(jq(r.out, paths))) {
        // Base64 has no blanks, so the first one separates the fields whatever the path holds.
        const std::size_t space = line.find(' ');
        const std::string bytes = decode_base64(line.substr(0, space));
        got.insert(bytes);
        // The text is the bytes, each invalid one as U+FFFD, as for a name.
        const std::string text = decode_base64(line.substr(space + 1));
        // A path that is valid UTF-8 equals its text and needs no more; any other must hold at
        // least one U+FFFD.
        if (text == bytes) continue;
        EXPECT_NE(std::string::npos, text.find(r1)) << escaped(bytes);
    }
    EXPECT_EQ(want, got);
}

TEST(Json, NamesAndTargetsOfAnyBytesRoundTrip) {
    Fixture fx;
    const std::vector<std::string> names = hostile_names();
    // Each hostile name serves as a file name in t and as a link target in l. The links are named
    // by index, so a target read back can be matched with the name it came from.
    for (std::size_t i = 0; i < names.size(); i++)
        fx.file("t/" + names[i]).symlink("l/" + std::to_string(i), names[i]);
    const Result r = run(in(fx).args({"--json", "t", "l"}));
    ASSERT_EQ(0, r.status) << r.err;
    // The newline after an object is the only control byte allowed. Those in names have to be
    // escaped, DEL (0x7f) included.
    for (const char c : r.out)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f))
            << "raw control character " << escaped(std::string(1, c));
    // Each string member's exact bytes: from its _bytes member, else from
    // its UTF-8 text.
    const char *const bytes_of = R"jq([("path", "name", "target") as $k | if has($k + "_bytes"))jq"
                                 R"jq( then .[$k + "_bytes"] elif has($k) then (.[$k]|@base64))jq"
                                 R"jq( else "" end] | join(" "))jq";
    std::set<std::string> want_t, got_t;
    std::vector<std::string> targets_got(names.size());
    for (const std::string &name : names)
        want_t.insert("t/" + name + " " + name);
    for (const std::string &line : split_lines(jq(r.out, bytes_of))) {
        // The filter writes "" for a member that is absent, so a file without a target still has
        // its second blank, and b is found.
        const std::size_t a = line.find(' '), b = line.find(' ', a + 1);
        const std::string path = decode_base64(line.substr(0, a));
        const std::string name = decode_base64(line.substr(a + 1, b - a - 1));
        const std::string target = decode_base64(line.substr(b + 1));
        if (path.rfind("l/", 0) == 0) {
            EXPECT_BYTES_EQ("l/" + name, path);
            // The link's name is its index in names. at() throws on an index out of range instead
            // of writing past the end.
            targets_got.at(std::stoul(name)) = target;
        } else {
            got_t.insert(path + " " + name);
        }
    }
    EXPECT_EQ(want_t, got_t);
    // A link missing from the output leaves its slot empty, which shows up here as a difference.
    for (std::size_t i = 0; i < names.size(); i++)
        EXPECT_BYTES_EQ(names[i], targets_got[i]) << i;

    // The text of a name that is not UTF-8: U+FFFD for each invalid byte.
    const std::string r1 = "\xef\xbf\xbd";
    struct Case {
        std::string name, text;
        // Whether the object is expected to have name_bytes beside name.
        bool bytes_member;
    };
    // Every byte of a broken sequence gets a U+FFFD of its own: "\xe2\x82z" lacks its third byte,
    // so it gives two of them and keeps the "z". Overlong forms, surrogates and values above
    // U+10FFFF are invalid too. A control character such as 0x01 is valid UTF-8, so it needs no
    // bytes member.
    const Case cases[] = {
        {"n\xff", "n" + r1, true},
        {"\xc0\xaf", r1 + r1, true},
        {"\xed\xa0\x80", r1 + r1 + r1, true},
        {"\xe2\x82z", r1 + r1 + "z", true},
        {"\xf4\x90\x80\x80", r1 + r1 + r1 + r1, true},
        {"a\xc3(", "a" + r1 + "(", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", false},
        {"n\x01", "n\x01", false},
    };
    for (const Case &c : cases) {
        // No file is made for these cases: their names have to be among those of hostile_names(),
        // created in t above.
        const Result one = run(in(fx).args({"--json", "t/" + c.name}));
        const std::vector<std::string> fields =
            split_lines(jq(one.out, R"jq((.name|@base64), (has("name_bytes")|tostring))jq"));
        // The filter gives two results an object, each on its own line. The name goes through
        // base64, so a newline in it could not add a third.
        ASSERT_EQ(2u, fields.size()) << escaped(c.name);
        EXPECT_BYTES_EQ(c.text, decode_base64(fields[0])) << escaped(c.name);
        EXPECT_EQ(c.bytes_member ? "true" : "false", fields[1]) << escaped(c.name);
    }
    const std::string escaped_control = R"({"path":"t/n\u0001","name":"n\u0001",)";
    EXPECT_BYTES_EQ(escaped_control,
                    run(in(fx).args({"--json", "t/n\x01"})).out.substr(0, escaped_control.size()));
}

// The names of a listing of simple names, one per line or long.
std::string names_listed(const std::string &listing) {
    std::string names;
    for (const std::string &line : split_lines(listing)) {
        // The line with the total of blocks, in long listings, names no entry.
        if (line.rfind("total ", 0) == 0) continue;
        std::vector<std::string> fields;
        for (std::size_t start = 0, end; start < line.size(); start = end) {
            start = line.find_first_not_of(' ', start);
            if (start == std::string::npos) break;
            // The last field has no blank after it; min() turns npos into the line's length.
            // Fields past the ninth, such as the arrow and target of a symbolic link, are
            // collected but not used.
            end = std::min(line.find(' ', start), line.size());
            fields.push_back(line.substr(start, end - start));
        }
        // "-rw-r--r-- 1 owner group size month day year-or-time name"
        names += (fields.size() >= 9 ? fields[8] : line) + "\n";
    }
    return names;
}

TEST(Json, ListsWhatTheListingListsInItsOrder) {
    Fixture fx;
    // Sizes, suffixes, the numbers in C10 and c9, a hidden name and a backup name are chosen so
    // that sorting and filtering options give different listings.
    fx.file("d/b.c", std::string(30, 'x'))
        .file("d/a.h", std::string(10, 'x'))
        .file("d/C10", "x")
        .file("d/c9", std::string(20, 'x'))
        .file("d/.hidden")
        .file("d/back~")
        .dir("d/sub")
        .file("d/sub/inner")
        .symlink("d/tosub", "sub")
        .symlink("dirlink", "d");
    int minute = 0;
    // Access times in one order, modification times in the other.
    for (const char *rel : {"d/c9", "d/a.h", "d/C10", "d/b.c", "d/.hidden", "d/back~", "d/tosub"}) {
        fx.times(rel, utc(2020, 1, 1, 0, minute), utc(2021, 1, 1, 0, 10 - minute));
        minute++;
    }
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-a"},
        {"-A"},
        {"-B"},
        {"-I", "*.c"},
        {"--hide=*.h"},
        {"-r"},
        {"-t"},
        {"-S"},
        {"-X"},
        {"-v"},
        {"-U"},
        {"-f"},
        {"-u"},
        {"-ltu"},
        {"-lu"},
        {"-Sr"},
        {"-tr"},
        {"-aL"},
        {"--group-directories-first"},
        {"--sort=version", "--group-directories-first"},
        {"-d"}};
    for (const auto &options : option_sets) {
        // The listing compared with on one thread: many runs with them are
        // slow under the thread sanitizer.
        Command plain = in(fx).args({"-1"}).env("VEK_THREADS", "1");
        // The options come after -1, so a set with -l turns this into a long listing;
        // names_listed() reads both forms.
        plain.args(options).arg("d");
        Command json = in(fx).args({"--json"});
        json.args(options).arg("d");
        const Result p = run(plain), j = run(json);
        // The filter prints the bare names, so this compares which entries are listed and their
        // order, not their other fields.
        EXPECT_BYTES_EQ(names_listed(p.out), jq(j.out, ".name"))
            << escaped(options.empty() ? "" : options[0]);
    }
    // Links on the command line, and recursion.
    struct Case {
        std::vector<std::string> args;
        // One path a line, or a path and a type; the loop below picks its filter by whether there
        // is a blank in this text.
        std::string paths;
    };
    // A link to a directory on the command line is followed by default, but not with -F, -l or -d,
    // where the link itself is the entry. -H, -L and the long dereference option follow it again.
    // With -R the link d/tosub is listed but not entered, so only d/sub adds an entry.
    const Case cases[] = {
        {{"dirlink"},
         "dirlink/C10\ndirlink/a.h\ndirlink/b.c\ndirlink/back~\ndirlink/c9\n"
         "dirlink/sub\ndirlink/tosub\n"},
        {{"-F", "dirlink"}, "dirlink symlink\n"},
        {{"-l", "dirlink"}, "dirlink symlink\n"},
        {{"-lH", "dirlink", "-I", "[a-z]*"}, "dirlink/C10 regular\n"},
        {{"-l", "--dereference-command-line-symlink-to-dir", "-I", "[a-z]*", "dirlink"},
         "dirlink/C10 regular\n"},
        {{"-d", "dirlink", "d/tosub"}, "d/tosub symlink\ndirlink symlink\n"},
        {{"-dL", "dirlink", "d/tosub"}, "d/tosub directory\ndirlink directory\n"},
        {{"-R", "d", "-I", "[a-c]*", "-I", "C*"},
         "d/sub directory\nd/tosub symlink\n"
         "d/sub/inner regular\n"},
    };
    for (const Case &c : cases) {
        Command json = in(fx).arg("--json");
        json.args(c.args);
        const Result r = run(json);
        EXPECT_EQ(0, r.status) << r;
        const std::string filter =
            c.paths.find(' ') == std::string::npos ? ".path" : R"jq("\(.path) \(.type)")jq";
        EXPECT_BYTES_EQ(c.paths, jq(r.out, filter)) << escaped(c.args[0]);
    }
}

TEST(Json, DisplayOptionsLeaveTheObjectsAlone) {
    Fixture fx;
    fx.file("d/a", "abc").file("d/b c").symlink("d/l", "a").dir("d/s").file("d/s/x");
    fx.fifo("d/p").times("d/a", utc(2000, 1, 1));
    // Enough entries for their status calls and their objects to be shared
    // out among the threads.
    for (int i = 0; i < 2100; i++)
        fx.file("d/s/" + std::to_string(i));
    // Reading links and directories may change their access times: once
    // before the runs compared.
    run(in(fx).args({"--json", "-R", "d"}));
    // The reference for all runs below: no display option and one thread.
    const std::string plain = run(in(fx).args({"--json", "d"}).env("VEK_THREADS", "1")).out;
    // These options change how a listing is drawn, such as its layout, units, quoting, colours and
    // indicators. With --json the output has to stay the same to the byte under each of them.
    const std::vector<std::vector<std::string>> display = {{"-l"},
                                                           {"-C", "-w", "20"},
                                                           {"-x"},
                                                           {"-m"},
                                                           {"-1"},
                                                           {"-g"},
                                                           {"-o"},
                                                           {"-n"},
                                                           {"-G"},
                                                           {"-i"},
                                                           {"-s"},
                                                           {"-h"},
                                                           {"--si"},
                                                           {"--block-size=K"},
                                                           {"--time-style=full-iso"},
                                                           {"--full-time"},
                                                           {"-Q"},
                                                           {"-b"},
                                                           {"-q"},
                                                           {"-N"},
                                                           {"--quoting-style=c"},
                                                           {"-F"},
                                                           {"-p"},
                                                           {"--file-type"},
                                                           {"--color=always"},
                                                           {"--hyperlink"},
                                                           {"-T", "3"},
                                                           {"-D"},
                                                           {"-lD"},
                                                           {"-k"},
                                                           {"--author"},
                                                           {"-Z"}};
    for (const auto &options : display) {
        // One thread, as for the first: threads are compared below.
        Command json = in(fx).args({"--json"}).env("VEK_THREADS", "1");
        json.args(options).arg("d");
        const Result r = run(json);
        EXPECT_BYTES_EQ(plain, r.out) << options[0];
        // An option that has no effect on the objects must not cause a warning either.
        EXPECT_EQ("", r.err);
    }
    // Examined and written on worker threads, and with NUL after each
    // object.
    const Result one = run(in(fx).args({"--json", "-R", "d"}).env("VEK_THREADS", "1"));
    const Result four = run(in(fx).args({"--json", "-R", "d"}).env("VEK_THREADS", "4"));
    // Objects formatted on different threads still have to come out in the order of the listing.
    EXPECT_BYTES_EQ(one.out, four.out);
    // d has 5 entries (a, "b c", l, p and s) and d/s has 2101, x and the 2100 numbered ones, which
    // makes 2106.
    EXPECT_EQ(2106u, split_lines(jq(four.out, ".path")).size());
    std::string zero = run(in(fx).args({"--json", "--zero", "d"})).out;
    // Newlines inside names are escaped, so none may be left once NUL ends the objects; with the
    // NULs turned into newlines the output has to equal the plain one.
    EXPECT_EQ(std::string::npos, zero.find('\n'));
    std::replace(zero.begin(), zero.end(), '\0', '\n');
    EXPECT_BYTES_EQ(plain, zero);
}

// Permissions do not stop root, so as root the program runs as nobody.
Command unprivileged(const Fixture &fx) {
    if (geteuid() != 0) return in(fx);
    Command spec("/usr/bin/setpriv");
    // The supplementary groups go too, or root's could still grant access. The program comes last,
    // so arguments that a test adds later are passed on to it and not to setpriv.
    spec.cwd(fx.root()).args({"--reuid=65534", "--regid=65534", "--clear-groups", program("vek")});
    return spec;
}

// The program's name in its diagnostics.
std::string diagnostic_name() {
    // Under setpriv the program is started by its full path and shows that path in its messages;
    // started directly it shows "vek".
    return geteuid() == 0 ? program("vek") : "vek";
}

TEST(Json, EntriesThatCannotBeExaminedAndTheDiagnostics) {
    Fixture fx;
    // closed cannot even be opened. noexec, with read but no search permission, can be listed, but
    // nothing in it can be examined. Its file x has to be made before the mode is taken away.
    fx.file("top/a").dir("top/closed", 0).file("top/noexec/x").dir("top/noexec", 0644);
    // The unprivileged user may be unable to reach the program or the fixture at all, which would
    // make the errors below meaningless.
    const Result probe = run(unprivileged(fx).arg("top/a"));
    if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    // The type is known although the file could not be examined, because reading the directory
    // already tells it. The fields of the long format are missing, and error stands in their
    // place.
    const std::string x_error =
        R"({"path":"top/noexec/x","name":"x","type":"regular","error":"Permission denied"})"
        "\n";
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"-R", "top"},
                                               {"-lR", "top"},
                                               {"top/noexec"},
                                               {"-l", "top/noexec"},
                                               {"-F", "top/noexec"},
                                               {"nosuch", "top/a"},
                                               {"top/closed", "top/a"}}) {
        // Every object carries the long format's fields, so the diagnostics
        // and the status are those of the long format.
        Command json = unprivileged(fx);
        json.args(args);
        // Copied before --json is added, so the two commands differ only in that option and -l.
        Command long_format = json;
        json.arg("--json");
        long_format.arg("-l");
        const Result p = run(long_format), j = run(json);
        EXPECT_BYTES_EQ(p.err, j.err) << args[0];
        EXPECT_EQ(p.status, j.status) << args[0];
        jq(j.out, ".");  // every line parses
        // Only the three cases on this directory have an output that is known in full: the one
        // object for x.
        if (args.back() == "top/noexec") {
            EXPECT_BYTES_EQ(x_error, j.out);
        }
    }
    const Result r = run(unprivileged(fx).args({"--json", "-R", "top"}));
    // closed has an ordinary object, since its own status can be read; only opening it fails, and
    // that is reported on standard error. The filter shows the error where there is one and the
    // type otherwise.
    EXPECT_BYTES_EQ(text(R"(
top/a regular
top/closed directory
top/noexec directory
top/noexec/x Permission denied
)"),
                    jq(r.out, R"jq("\(.path) \(.error // .type)")jq"));
    EXPECT_NE(std::string::npos, r.err.find("cannot open directory top/closed")) << r.err;
    EXPECT_EQ(0u, r.err.rfind(diagnostic_name(), 0));
}

TEST(Json, AnEntryThatVanishesOnceRead) {
    Fixture fx;
    fx.file("d/a");
    // Builds a command that runs with a preloaded library, set by VEK_GHOST_ENTRY to make reading
    // d yield an entry "ghost" with no file behind it. To the program this looks like a file
    // removed between the directory read and its examination.
    const auto spec = [&](std::vector<std::string> args) {
        Command c = in(fx);
        c.args(args);
        c.env("LD_PRELOAD", std::string(VEK_TEST_FAULT_DIR) + "/fail_readdir.so");
        // AddressSanitizer refuses to start when another library is loaded ahead of its runtime,
        // as a preloaded one is; this turns that check off.
        c.env("ASAN_OPTIONS", "verify_asan_link_order=0");
        c.env("VEK_GHOST_ENTRY", "d:ghost");
        return c;
    };
    const std::string ghost =
        R"({"path":"d/ghost","name":"ghost","type":"regular","error":"No such file or directory"})";
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"d"}, {"-l", "d"}, {"-F", "d"}, {"-U", "d"}}) {
        std::vector<std::string> with = args;
        with.insert(with.begin(), "--json");
        std::vector<std::string> long_format = args;
        // The comparison is with the long format even where the options lack -l, because the
        // objects need each file's status just as it does.
        long_format.insert(long_format.begin(), "-l");
        const Result p = run(spec(long_format)), j = run(spec(with));
        EXPECT_BYTES_EQ(p.err, j.err) << args[0];
        EXPECT_EQ(p.status, j.status) << args[0];
        EXPECT_NE(std::string::npos, j.out.find(ghost + "\n")) << j.out;
        // The missing file does not cut the listing short: a still has its object beside the
        // ghost's.
        EXPECT_EQ(2u, split_lines(jq(j.out, ".name")).size());
    }
    // The whole of standard error is compared, so the failure has to be reported once and not
    // repeated for the object.
    EXPECT_BYTES_EQ("vek: cannot access d/ghost: No such file or directory\n",
                    run(spec({"--json", "-l", "d"})).err);
}

}  // namespace
}  // namespace vek::e2e
