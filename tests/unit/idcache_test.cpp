/*
 * Checks the cache behind getuser, getgroup, getuidbyname and getgidbyname against scripted
 * databases. The fixture installs four fake lookups that search fixed tables and count each
 * question, so a test can tell a cached answer from a fresh one. Cache and counters last for the
 * whole process, hence a test's counts hold only while no other test asks for the same ids or
 * names. The death test installs lookups that fail, and the last test compares the cache with the
 * real databases.
 */
#include "idcache.h"

#include <errno.h>

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace vek {
namespace {

// A scripted user and group database that counts the questions asked.  The
// cache never forgets, so each test works with ids and names of its own.
const std::map<unsigned, std::string> users = {
    {5101, "ada"}, {5102, "bo"}, {5201, "cy"}, {5301, "di"}, {5302, "ed"}, {5401, "fay"},
};
// Group ids are in the 6000s and user ids in the 5000s, so a lookup sent to the wrong database
// misses instead of passing by chance.
const std::map<unsigned, std::string> groups = {{6101, "staff"}, {6102, "wheel"}, {6201, "audio"},
                                                {6301, "video"}, {6302, "disk"},  {6401, "games"}};

// Reading a count through [] creates a missing entry as 0, so a key that was never asked compares
// equal to 0.
std::map<unsigned, int> uid_asked, gid_asked;
std::map<std::string, int> user_asked, group_asked;

// Like the system library, answers live in one static record reused by the
// next call.
struct passwd pw_answer;
struct group gr_answer;
// Shared by user and group answers, which strcpy fills unchecked: a name added to the tables must
// stay under 64 bytes.
char name_buf[64];

struct passwd *answer_user(unsigned uid, const std::string &name) {
    strcpy(name_buf, name.c_str());
    pw_answer = {};
    pw_answer.pw_name = name_buf;
    pw_answer.pw_uid = uid;
    return &pw_answer;
}

struct group *answer_group(unsigned gid, const std::string &name) {
    strcpy(name_buf, name.c_str());
    gr_answer = {};
    gr_answer.gr_name = name_buf;
    gr_answer.gr_gid = gid;
    return &gr_answer;
}

struct passwd *fake_getpwuid(uid_t uid) {
    // Counted before the search, so that questions without an answer count too.
    uid_asked[uid]++;
    auto it = users.find(uid);
    return it == users.end() ? nullptr : answer_user(it->first, it->second);
}
struct group *fake_getgrgid(gid_t gid) {
    gid_asked[gid]++;
    auto it = groups.find(gid);
    return it == groups.end() ? nullptr : answer_group(it->first, it->second);
}
struct passwd *fake_getpwnam(const char *name) {
    user_asked[name]++;
    // The table is keyed by id, so a name needs a scan; names are unique within a table, and the
    // first match is the only one.
    for (const auto &[uid, n] : users)
        if (n == name) return answer_user(uid, n);
    return nullptr;
}
struct group *fake_getgrnam(const char *name) {
    group_asked[name]++;
    for (const auto &[gid, n] : groups)
        if (n == name) return answer_group(gid, n);
    return nullptr;
}

const Idcache_lookups fake_lookups = {fake_getpwuid, fake_getgrgid, fake_getpwnam, fake_getgrnam};

class Idcache : public ::testing::Test {
  protected:
    void SetUp() override { idcache_set_lookups(&fake_lookups); }
    // IdcacheSystem runs without this fixture and needs the fakes gone by then.
    void TearDown() override { idcache_set_lookups(nullptr); }
};

enum Db { user_db, group_db };

TEST_F(Idcache, EachIdIsAskedOnceAndAnsweredFromTheCache) {
    struct Case {
        Db db;
        unsigned id;
        const char *expected;
    } const cases[] = {
        {user_db, 5101, "ada"},    {user_db, 5102, "bo"},     {user_db, 4000000000u, nullptr},
        {group_db, 6101, "staff"}, {group_db, 6102, "wheel"}, {group_db, 4000000000u, nullptr},
    };
    auto lookup = [](const Case &c) { return c.db == user_db ? getuser(c.id) : getgroup(c.id); };
    // Keeps the pointers of the first round, so the second can check that adding entries did not
    // move the names already handed out.
    const char *first[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); i++)
        first[i] = lookup(cases[i]);
    // A second round, after other ids were added in between.
    for (std::size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        const char *again = lookup(c);
        if (c.expected)
            EXPECT_STREQ(again, c.expected) << c.id;
        else
            EXPECT_EQ(again, nullptr) << c.id;
        EXPECT_EQ(again, first[i]) << c.id;
        // One question after two rounds holds for 4000000000 as well: that an id has no name must
        // also be remembered. Users and groups are counted apart, so the same number in both
        // databases gives 1 in each.
        EXPECT_EQ((c.db == user_db ? uid_asked : gid_asked)[c.id], 1) << c.id;
    }
}

TEST_F(Idcache, KeepsItsOwnCopyOfTheName) {
    const char *user = getuser(5201);
    const char *group = getgroup(6201);
    // By now the group answer has already replaced "cy" in the buffer; this overwrites "audio"
    // too, so a cache that had kept pw_name or gr_name itself would return the wrong text for
    // both.
    strcpy(name_buf, "clobbered");
    EXPECT_STREQ(user, "cy");
    EXPECT_STREQ(group, "audio");
}

TEST_F(Idcache, EachNameIsAskedOnceAndAnsweredFromTheCache) {
    struct Case {
        Db db;
        const char *name;
        std::optional<unsigned> expected;
    } const cases[] = {
        {user_db, "di", 5301},
        {user_db, "nobody-here", std::nullopt},
        {group_db, "video", 6301},
        {group_db, "no-such-group", std::nullopt},
    };
    for (const Case &c : cases) {
        for (int round = 0; round < 2; round++) {
            const unsigned *got = c.db == user_db ? getuidbyname(c.name) : getgidbyname(c.name);
            if (c.expected) {
                ASSERT_NE(got, nullptr) << c.name;
                EXPECT_EQ(*got, *c.expected) << c.name;
            } else {
                EXPECT_EQ(got, nullptr) << c.name;
            }
        }
        // Two rounds but one question, also for names not found: "nobody-here" must be answered
        // from the cache the second time.
        EXPECT_EQ((c.db == user_db ? user_asked : group_asked)[c.name], 1) << c.name;
    }
}

TEST_F(Idcache, ForwardAndReverseLookupsShareAnswers) {
    // Forward first: the reverse lookup of that name needs no database.
    EXPECT_STREQ(getuser(5302), "ed");
    const uid_t *uid = getuidbyname("ed");
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(*uid, 5302u);
    // getuser(5302) asked by id only, so a count of 0 shows that its answer also served the search
    // by name.
    EXPECT_EQ(user_asked["ed"], 0);

    EXPECT_STREQ(getgroup(6302), "disk");
    const gid_t *gid = getgidbyname("disk");
    ASSERT_NE(gid, nullptr);
    EXPECT_EQ(*gid, 6302u);
    EXPECT_EQ(group_asked["disk"], 0);

    // Reverse first: the forward lookup of that id needs no database.
    ASSERT_NE(getuidbyname("fay"), nullptr);
    EXPECT_STREQ(getuser(5401), "fay");
    EXPECT_EQ(uid_asked[5401], 0);

    ASSERT_NE(getgidbyname("games"), nullptr);
    EXPECT_STREQ(getgroup(6401), "games");
    EXPECT_EQ(gid_asked[6401], 0);
}

// The unknown ids go first, so that the cache already knows ids without a name when "" is searched
// for. Were such an id kept with an empty name and matched by text, getuidbyname("") would return
// 4100000000 instead of null.
TEST_F(Idcache, EmptyNameFindsNoNamelessId) {
    EXPECT_EQ(getuser(4100000000u), nullptr);
    EXPECT_EQ(getgroup(4100000000u), nullptr);
    EXPECT_EQ(getuidbyname(""), nullptr);
    EXPECT_EQ(getgidbyname(""), nullptr);
}

// Returns null like a fake lookup that finds nothing; only errno tells the two apart.
struct passwd *getpwuid_out_of_memory(uid_t) {
    errno = ENOMEM;
    return nullptr;
}
struct group *getgrgid_out_of_memory(gid_t) {
    errno = ENOMEM;
    return nullptr;
}

// A lookup that runs out of memory is no missing name: the run ends.
TEST(IdcacheDeathTest, ALookupOutOfMemoryIsMemoryExhausted) {
    static const Idcache_lookups out_of_memory = {getpwuid_out_of_memory, getgrgid_out_of_memory,
                                                  fake_getpwnam, fake_getgrnam};
    // The statement runs in a child process, so the failing lookups never reach the other tests
    // and need no reset. The ids 4242 and 4243 are used nowhere else: a cached id would be
    // answered without calling the failing lookup.
    EXPECT_EXIT(
        {
            idcache_set_lookups(&out_of_memory);
            getuser(4242);
        },
        ::testing::ExitedWithCode(1), "memory exhausted");
    EXPECT_EXIT(
        {
            idcache_set_lookups(&out_of_memory);
            getgroup(4243);
        },
        ::testing::ExitedWithCode(1), "memory exhausted");
}

TEST(IdcacheSystem, AnswersLikeTheSystemDatabases) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    const struct passwd *pw = getpwuid(uid);
    // Copied into a string before the cache is asked, since the cache's own call to getpwuid may
    // overwrite the static record that pw points to.
    std::string user = pw ? pw->pw_name : "";
    const struct group *gr = getgrgid(gid);
    std::string group = gr ? gr->gr_name : "";

    const char *got_user = getuser(uid);
    const char *got_group = getgroup(gid);
    // An id without a name, as may happen in a container, gives null on the cache's side and "" on
    // both sides here, so the test still passes.
    EXPECT_EQ(got_user ? got_user : "", user);
    EXPECT_EQ(got_group ? got_group : "", group);
    if (!user.empty()) {
        const uid_t *back = getuidbyname(user.c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back, uid);
    }
}

}  // namespace
}  // namespace vek
