/*
 * Checks the hash table through its public functions: sizing and tuning, insertion, lookup,
 * deletion, growth and shrinking, iteration, string hashing, statistics and the release of
 * entries. The tables hold pointers to Items that the tests own, so the Items must stay in place
 * while a table uses them. Small hashers fix how crowded the buckets get, which lets the expected
 * bucket counts be worked out by hand. Later checks in a test often depend on what earlier calls
 * left in the same table.
 */
#include "hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vek {
namespace {

// With same_key, two Items of equal key are duplicates even though their addresses differ; the
// tests use such twins to tell the stored entry from the one passed in.
struct Item {
    std::size_t key;
};

std::size_t key_of(const void *entry) {
    return static_cast<const Item *>(entry)->key;
}

// Distinct keys below the bucket count land in distinct buckets.
std::size_t spread_hasher(const void *entry, std::size_t n) {
    return key_of(entry) % n;
}
// Every entry in bucket 0.
std::size_t poor_hasher(const void *, std::size_t) {
    return 0;
}
// Runs of three consecutive keys share a bucket.
std::size_t grouped_hasher(const void *entry, std::size_t n) {
    // Divides before reducing: keys 0 to 2 go to bucket 0 and 3 to 5 to bucket 1, while with 37
    // buckets key 111 wraps round to bucket 0.
    return key_of(entry) / 3 % n;
}
// Gives the first index past the end, since valid buckets run from 0 to n - 1.
std::size_t out_of_range_hasher(const void *, std::size_t n) {
    return n;
}

bool same_key(const void *a, const void *b) {
    return key_of(a) == key_of(b);
}

// Each key equals its index. The vector comes back at full size because adding to it later could
// move the Items and leave a table with stale pointers.
std::vector<Item> make_items(std::size_t n) {
    std::vector<Item> items(n);
    for (std::size_t i = 0; i < n; i++)
        items[i].key = i;
    return items;
}

// The entries in iteration order, through hash_get_first / hash_get_next.
std::vector<void *> walk(const Hash_table *table) {
    std::vector<void *> seen;
    // The next place is found from the entry itself, so the table must not change during the walk.
    // An empty table gives null at once and the result is empty.
    for (void *e = hash_get_first(table); e; e = hash_get_next(table, e))
        seen.push_back(e);
    return seen;
}

// The entries as a set, for checks that do not depend on the order.
std::set<void *> as_set(const std::vector<void *> &entries) {
    return std::set<void *>(entries.begin(), entries.end());
}

// Whether ENTRIES come bucket by bucket, as HASHER places them in TABLE. The
// order within a bucket is the table's own business.
bool in_bucket_order(const Hash_table *table, Hash_hasher hasher,
                     const std::vector<void *> &entries) {
    std::vector<std::size_t> buckets;
    for (void *e : entries)
        buckets.push_back(hasher(e, hash_get_n_buckets(table)));
    // Equal neighbours pass, so entries sharing a bucket may come in any order, but going back to
    // an earlier bucket fails.
    return std::is_sorted(buckets.begin(), buckets.end());
}

// Indexed by key, so count_free can serve keys 0 to 63 and no others. The counts last beyond a
// single table, so they have to be cleared before each measurement.
std::size_t free_calls[64];
void count_free(void *entry) {
    free_calls[key_of(entry)]++;
}

TEST(Hash, BucketCountsArePrimesSizedFromTheCandidate) {
    // Without is_n_buckets the candidate is a number of entries and is divided by the growth
    // threshold: 1000 / 0.8 = 1250, raised to the prime 1259. With it the division is skipped, so
    // 100 gives 101 rather than 127.
    struct Case {
        std::size_t candidate;
        bool is_n_buckets;
        std::size_t buckets;  // 0: hash_initialize fails
    } cases[] = {
        {30, false, 37},                           // 37.5 truncated, already prime
        {0, false, 11},                            // the smallest count
        {1000, false, 1259},                       // 1250, then the next prime
        {9, true, 11},                             // taken as a bucket count
        {25, true, 29},                            // odd but not prime
        {100, true, 101},                          // already prime
        {SIZE_MAX, false, 0},                      // quotient reaches SIZE_MAX as a float
        {SIZE_MAX, true, 0},                       // too many buckets
        {SIZE_MAX / sizeof(void *) + 1, true, 0},  // just past the bucket limit
    };
    for (const Case &c : cases) {
        Hash_tuning tuning;
        hash_reset_tuning(&tuning);
        tuning.is_n_buckets = c.is_n_buckets;
        Hash_table *t = hash_initialize(c.candidate, &tuning, nullptr, nullptr, nullptr);
        if (c.buckets == 0) {
            EXPECT_EQ(t, nullptr) << c.candidate;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.candidate;
        EXPECT_EQ(hash_get_n_buckets(t), c.buckets) << c.candidate << " " << c.is_n_buckets;
        hash_free(t);
    }
    // A null tuning must size the table as the default record does in the first case: 30 / 0.8 =
    // 37.5, cut to 37.
    Hash_table *t = hash_initialize(30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(hash_get_n_buckets(t), 37u);
    hash_free(t);
}

TEST(Hash, InvalidTuningIsRefused) {
    struct Case {
        // The numbers are the shrink threshold, shrink factor, growth threshold and growth factor,
        // in that order, followed by is_n_buckets.
        Hash_tuning tuning;
        bool valid;
    } cases[] = {
        {{0.0f, 1.0f, 0.8f, 1.414f, false}, true},    // default values, own record
        {{0.3f, 0.5f, 0.8f, 1.414f, false}, true},    // shrinking
        {{0.0f, 1.0f, 0.05f, 1.414f, false}, false},  // growth threshold too low
        {{0.0f, 1.0f, 0.95f, 1.414f, false}, false},  // growth threshold too high
        {{0.0f, 1.0f, 0.8f, 1.05f, false}, false},    // growth factor too small
        {{-0.1f, 1.0f, 0.8f, 1.414f, false}, false},  // negative shrink threshold
        {{0.5f, 0.55f, 0.8f, 1.414f, false}, false},  // shrink factor too near threshold
        {{0.0f, 1.5f, 0.8f, 1.414f, false}, false},   // shrink factor above 1
        {{0.75f, 1.0f, 0.8f, 1.414f, false}, false},  // shrink threshold too near growth
    };
    for (const Case &c : cases) {
        Hash_table *t = hash_initialize(30, &c.tuning, nullptr, nullptr, nullptr);
        EXPECT_EQ(t != nullptr, c.valid)
            << c.tuning.shrink_threshold << " " << c.tuning.shrink_factor << " "
            << c.tuning.growth_threshold << " " << c.tuning.growth_factor;
        if (t) hash_free(t);
    }
}

TEST(Hash, InsertRefusesDuplicates) {
    Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    Item a{5}, a_twin{5}, b{6};
    EXPECT_EQ(hash_insert(t, &a), &a);
    EXPECT_EQ(hash_insert(t, &b), &b);
    // A duplicate gives back the entry already stored, so a caller learns whether its own went in
    // by comparing the pointers.
    EXPECT_EQ(hash_insert(t, &a_twin), &a);
    EXPECT_EQ(hash_get_n_entries(t), 2u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 2u);

    const void *matched = nullptr;
    // Here the return value tells the cases apart, 0 for a duplicate and 1 for an insertion, and
    // the stored entry comes back through the last argument, which may be null if it isn't wanted.
    EXPECT_EQ(hash_insert_if_absent(t, &a_twin, &matched), 0);
    EXPECT_EQ(matched, &a);
    EXPECT_EQ(hash_insert0(t, &a_twin, nullptr), 0);
    Item c{7};
    EXPECT_EQ(hash_insert0(t, &c, &matched), 1);
    EXPECT_EQ(matched, &a);  // untouched when inserting
    EXPECT_EQ(hash_get_n_entries(t), 3u);

    EXPECT_EQ(hash_lookup(t, &a_twin), &a);
    Item missing{8};
    EXPECT_EQ(hash_lookup(t, &missing), nullptr);
    hash_free(t);
}

TEST(Hash, DefaultsCompareAndHashPointers) {
    Hash_table *t = hash_initialize(10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(40);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    // With no hasher or comparator given, an entry's identity is its address: twin has the same
    // key as items[3] and still must not be found.
    Item twin{3};
    EXPECT_EQ(hash_lookup(t, &twin), nullptr);
    EXPECT_EQ(hash_lookup(t, &items[3]), &items[3]);
    EXPECT_EQ(hash_get_n_entries(t), 40u);
    EXPECT_TRUE(hash_table_ok(t));
    hash_free(t);
}

TEST(Hash, DeletingFromACrowdedBucketKeepsTheOthers) {
    Hash_table *t = hash_initialize(30, nullptr, poor_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    Item a{1}, b{2}, c{3};
    for (Item *item : {&a, &b, &c})
        ASSERT_EQ(hash_insert(t, item), item);
    EXPECT_EQ(as_set(walk(t)), (std::set<void *>{&a, &b, &c}));

    // Whatever place in the bucket an entry holds, deleting it leaves the
    // others reachable.
    Item a_twin{1};
    // The twin matches by key, but what comes back is the stored entry, so the caller gets hold of
    // the very object it inserted.
    EXPECT_EQ(hash_delete(t, &a_twin), &a);
    EXPECT_EQ(as_set(walk(t)), (std::set<void *>{&b, &c}));
    EXPECT_EQ(hash_lookup(t, &b), &b);
    EXPECT_EQ(hash_lookup(t, &c), &c);
    EXPECT_EQ(hash_get_n_entries(t), 2u);
    // The bucket still holds two entries, so it counts as used; the count falls to 0 only when the
    // last one goes.
    EXPECT_EQ(hash_get_n_buckets_used(t), 1u);
    EXPECT_TRUE(hash_table_ok(t));

    // The key is already gone, so this must give null and leave b and c alone.
    EXPECT_EQ(hash_delete(t, &a), nullptr);
    EXPECT_EQ(hash_delete(t, &b), &b);
    EXPECT_EQ(as_set(walk(t)), (std::set<void *>{&c}));
    EXPECT_EQ(hash_lookup(t, &c), &c);
    EXPECT_EQ(hash_delete(t, &c), &c);
    EXPECT_EQ(hash_get_n_entries(t), 0u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 0u);
    EXPECT_EQ(hash_get_first(t), nullptr);
    EXPECT_EQ(hash_delete(t, &c), nullptr);

    // The emptied bucket takes collisions again.
    for (Item *item : {&a, &b, &c})
        ASSERT_EQ(hash_insert(t, item), item);
    EXPECT_EQ(hash_get_max_bucket_length(t), 3u);
    EXPECT_EQ(as_set(walk(t)), (std::set<void *>{&a, &b, &c}));
    EXPECT_TRUE(hash_table_ok(t));
    hash_free(t);
}

TEST(Hash, GrowsWhenEnoughBucketsAreUsed) {
    Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(31);
    for (std::size_t i = 0; i < 30; i++)
        ASSERT_EQ(hash_insert(t, &items[i]), &items[i]);
    // Growth needs more than 0.8 x 37 = 29.6 used buckets, tested before the new entry is placed.
    // The thirtieth insertion found 29 in use, so the size held.
    EXPECT_EQ(hash_get_n_buckets(t), 37u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 30u);
    // Finds 30 buckets in use and grows the table first: 37 x 1.414 x 0.8 = 41.8, so 41 entries,
    // 51 buckets and the next prime, 53.
    ASSERT_EQ(hash_insert(t, &items[30]), &items[30]);
    EXPECT_EQ(hash_get_n_buckets(t), 53u);
    EXPECT_EQ(hash_get_n_entries(t), 31u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 31u);
    EXPECT_TRUE(hash_table_ok(t));
    // Growing changes the bucket of some keys, such as none of these below 37 but any above, so
    // lookups are repeated for the whole set.
    for (Item &item : items)
        EXPECT_EQ(hash_lookup(t, &item), &item);
    hash_free(t);
}

TEST(Hash, CrowdedBucketsNeverCauseGrowth) {
    Hash_table *t = hash_initialize(30, nullptr, poor_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(1000);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    // Growth goes by used buckets and not by entries: a thousand entries in one bucket use 1 of
    // 37, far below the 29.6 needed.
    EXPECT_EQ(hash_get_n_buckets(t), 37u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 1u);
    EXPECT_EQ(hash_get_max_bucket_length(t), 1000u);
    EXPECT_TRUE(hash_table_ok(t));
    hash_free(t);
}

TEST(Hash, DefaultTuningNeverShrinks) {
    Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(200);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    std::size_t grown = hash_get_n_buckets(t);
    EXPECT_GT(grown, 200u);
    // The default shrink threshold is 0, and no count of used buckets is below it, so even an
    // emptied table keeps its size.
    for (Item &item : items)
        ASSERT_EQ(hash_delete(t, &item), &item);
    EXPECT_EQ(hash_get_n_buckets(t), grown);
    EXPECT_EQ(hash_get_n_entries(t), 0u);
    hash_free(t);
}

TEST(Hash, ShrinkingTuningShrinks) {
    const Hash_tuning tuning = {0.3f, 0.5f, 0.8f, 1.414f, false};
    Hash_table *t = hash_initialize(100, &tuning, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    // 100 / 0.8 = 125, raised to the prime 127. Sixty used buckets stay under 0.8 x 127 = 101.6,
    // so the insertions below don't change the size.
    ASSERT_EQ(hash_get_n_buckets(t), 127u);
    std::vector<Item> items = make_items(60);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    // 39 used buckets are not below 0.3 x 127 = 38.1; 38 are.
    for (std::size_t i = 0; i < 21; i++)
        ASSERT_EQ(hash_delete(t, &items[i]), &items[i]);
    EXPECT_EQ(hash_get_n_buckets(t), 127u);
    // Deletion tests its threshold after the entry is gone, unlike insertion: this call leaves 38
    // used buckets and shrinks the table at once.
    ASSERT_EQ(hash_delete(t, &items[21]), &items[21]);
    // 127 x 0.5 x 0.8 = 50.8 -> 50 entries -> 62 buckets -> next prime 67.
    EXPECT_EQ(hash_get_n_buckets(t), 67u);
    EXPECT_EQ(hash_get_n_entries(t), 38u);
    EXPECT_TRUE(hash_table_ok(t));
    for (std::size_t i = 22; i < 60; i++)
        EXPECT_EQ(hash_lookup(t, &items[i]), &items[i]);
    hash_free(t);
}

TEST(Hash, TuningSpoiledAfterCreationFallsBackToDefault) {
    Hash_tuning tuning;
    hash_reset_tuning(&tuning);
    tuning.growth_threshold = 0.5f;
    Hash_table *t = hash_initialize(15, &tuning, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    // 15 / 0.5 = 30, raised to the prime 31.
    ASSERT_EQ(hash_get_n_buckets(t), 31u);
    tuning.growth_threshold = 0.05f;  // would grow at the third insertion
    // Twenty insertions tell the thresholds apart. At 0.05 the limit is 1.55 used buckets, and at
    // the earlier 0.5 it is 15.5, which the seventeenth insertion would find exceeded; at 0.8 it
    // is 24.8, which is not reached.
    std::vector<Item> items = make_items(20);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    // Default tuning: 20 used buckets are not above 0.8 x 31.
    EXPECT_EQ(hash_get_n_buckets(t), 31u);
    hash_free(t);
}

TEST(Hash, RehashKeepsEntriesOrRefusesImpossibleSizes) {
    Hash_table *t = hash_initialize(30, nullptr, grouped_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(30);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    // Taken before the refused rehash, which must leave everything as it was, even the order
    // within a bucket.
    std::vector<void *> before = walk(t);

    EXPECT_FALSE(hash_rehash(t, SIZE_MAX));
    EXPECT_EQ(hash_get_n_buckets(t), 37u);
    EXPECT_EQ(walk(t), before);

    struct Case {
        std::size_t candidate;
        std::size_t buckets;
    } cases[] = {{200, 251}, {10, 13}, {30, 37}};
    // The cases run on one table, which grows to 251 buckets, shrinks to 13 and grows again to 37.
    // A candidate below the number of entries is accepted: 10 / 0.8 = 12.5, cut to 12 and raised
    // to 13, and the thirty entries share those buckets.
    for (const Case &c : cases) {
        EXPECT_TRUE(hash_rehash(t, c.candidate));
        EXPECT_EQ(hash_get_n_buckets(t), c.buckets);
        EXPECT_EQ(hash_get_n_entries(t), 30u);
        EXPECT_TRUE(hash_table_ok(t));
        for (Item &item : items)
            EXPECT_EQ(hash_lookup(t, &item), &item);
    }
    hash_free(t);
}

TEST(Hash, RehashKeepsACrowdedBucketWhole) {
    Hash_table *t = hash_initialize(30, nullptr, poor_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    Item a{1}, b{2}, c{3};
    for (Item *item : {&a, &b, &c})
        ASSERT_EQ(hash_insert(t, item), item);
    // poor_hasher answers 0 at any size, so all three entries must move together into one bucket
    // of the new table: 100 / 0.8 = 125, raised to 127.
    ASSERT_TRUE(hash_rehash(t, 100));
    EXPECT_EQ(hash_get_n_buckets(t), 127u);
    EXPECT_EQ(hash_get_n_entries(t), 3u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 1u);
    EXPECT_EQ(hash_get_max_bucket_length(t), 3u);
    EXPECT_EQ(as_set(walk(t)), (std::set<void *>{&a, &b, &c}));
    for (Item *item : {&a, &b, &c})
        EXPECT_EQ(hash_lookup(t, item), item);
    EXPECT_TRUE(hash_table_ok(t));
    hash_free(t);
}

TEST(Hash, StringHash) {
    // Each step multiplies by 31, adds the byte and takes the remainder. "ab" gives 97 x 31 + 98 =
    // 3105, which is 105 in 1000 buckets; "abc" gives 3105 x 31 + 99 = 96354, which fits below
    // 1000000 unreduced.
    struct Case {
        const char *string;
        std::size_t n_buckets;
        std::size_t expected;
    } cases[] = {
        {"", 1000, 0},                               // nothing to hash
        {"ab", 1000, 105},                           // 97 x 31 + 98
        {"a", 10, 7},                                // reduced each step
        {"\xff", 1000, 255},                         // bytes are unsigned
        {"abc", 1, 0},                               // a single bucket
        {"abc", 1000000, (97 * 31 + 98) * 31 + 99},  // no reduction needed
    };
    for (const Case &c : cases)
        EXPECT_EQ(hash_string(c.string, c.n_buckets), c.expected) << c.string;
}

TEST(Hash, PrintStatistics) {
    Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    Item a{1}, b{2};
    hash_insert(t, &a);
    hash_insert(t, &b);
    char *text = nullptr;
    std::size_t size = 0;
    std::FILE *stream = open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    hash_print_statistics(t, stream);
    // Must come before text and size are read, as open_memstream brings them up to date on a flush
    // or close. The buffer outlives the stream and is released with free.
    std::fclose(stream);
    // 2 / 37 is 5.405 percent, which two decimals round to 5.41.
    EXPECT_EQ(std::string(text, size),
              "# entries:         2\n"
              "# buckets:         37\n"
              "# buckets used:    2 (5.41%)\n"
              "max bucket length: 1\n");
    std::free(text);
    hash_free(t);
}

TEST(Hash, IterationFollowsTheBuckets) {
    // One entry a bucket: bucket order is key order, whatever the insertion order.
    Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    std::vector<Item> items = make_items(20);
    // 7 and 20 share no factor, so i * 7 % 20 reaches each index once: 0, 7, 14, 1, 8 and so on.
    for (std::size_t i = 0; i < 20; i++)
        ASSERT_EQ(hash_insert(t, &items[i * 7 % 20]), &items[i * 7 % 20]);
    std::vector<void *> in_key_order;
    for (Item &item : items)
        in_key_order.push_back(&item);
    EXPECT_EQ(walk(t), in_key_order);
    hash_free(t);
}

TEST(Hash, IterationVisitsEveryEntryOnce) {
    // Three entries a bucket, in an order the table chooses.
    Hash_table *t = hash_initialize(30, nullptr, grouped_hasher, same_key, nullptr);
    ASSERT_NE(t, nullptr);
    // A hundred keys fill 34 buckets, the last holding key 99 alone. That is past the 30 at which
    // a table of 37 grows, so the order is checked on a table that has been rehashed.
    std::vector<Item> items = make_items(100);
    std::set<void *> all;
    for (Item &item : items) {
        ASSERT_EQ(hash_insert(t, &item), &item);
        all.insert(&item);
    }

    const std::vector<void *> order = walk(t);
    EXPECT_EQ(order.size(), 100u);
    EXPECT_EQ(as_set(order), all);
    EXPECT_TRUE(in_bucket_order(t, grouped_hasher, order));

    // Longer than needed on purpose: the return value, not the buffer's size, says how many slots
    // were filled.
    std::vector<void *> buffer(150);
    ASSERT_EQ(hash_get_entries(t, buffer.data(), buffer.size()), 100u);
    buffer.resize(100);
    EXPECT_EQ(as_set(buffer), all);
    EXPECT_TRUE(in_bucket_order(t, grouped_hasher, buffer));
    // Refilled with nulls so that a write into slot 10 would show.
    buffer.assign(150, nullptr);
    ASSERT_EQ(hash_get_entries(t, buffer.data(), 10), 10u);
    EXPECT_EQ(buffer[10], nullptr);  // nothing past the size given
    buffer.resize(10);
    const std::set<void *> copied = as_set(buffer);
    EXPECT_EQ(copied.size(), 10u);
    // std::includes needs both ranges sorted the same way, which the two sets provide.
    EXPECT_TRUE(std::includes(all.begin(), all.end(), copied.begin(), copied.end()));

    struct Visit {
        std::vector<void *> seen;
        std::size_t stop_at;  // the call that returns false, counting from 1
    };
    // Captures nothing, so it can be passed as a plain function pointer; what it remembers travels
    // through data.
    auto record = [](void *entry, void *data) {
        auto *visit = static_cast<Visit *>(data);
        visit->seen.push_back(entry);
        // Tested after the push, so with stop_at 7 the seventh call returns false. A stop_at of 0
        // is never matched, and the walk runs to the end.
        return visit->seen.size() != visit->stop_at;
    };
    Visit every{{}, 0};
    EXPECT_EQ(hash_do_for_each(t, record, &every), 100u);
    EXPECT_EQ(every.seen.size(), 100u);
    EXPECT_EQ(as_set(every.seen), all);
    EXPECT_TRUE(in_bucket_order(t, grouped_hasher, every.seen));
    Visit some{{}, 7};
    // The entry whose call returned false is seen but not counted, hence 6 against 7.
    EXPECT_EQ(hash_do_for_each(t, record, &some), 6u);
    EXPECT_EQ(some.seen.size(), 7u);
    EXPECT_EQ(as_set(some.seen).size(), 7u);
    EXPECT_TRUE(in_bucket_order(t, grouped_hasher, some.seen));
    hash_free(t);
}

TEST(Hash, ClearAndFreeReleaseEachEntryOnce) {
    std::vector<Item> items = make_items(64);
    Hash_table *t = hash_initialize(30, nullptr, grouped_hasher, same_key, count_free);
    ASSERT_NE(t, nullptr);
    std::memset(free_calls, 0, sizeof free_calls);
    for (Item &item : items)
        ASSERT_EQ(hash_insert(t, &item), &item);
    std::size_t buckets = hash_get_n_buckets(t);
    // Releases the entries but keeps the buckets, so the same table can be filled again below.
    hash_clear(t);
    for (std::size_t i = 0; i < 64; i++)
        EXPECT_EQ(free_calls[i], 1u) << i;
    EXPECT_EQ(hash_get_n_entries(t), 0u);
    EXPECT_EQ(hash_get_n_buckets_used(t), 0u);
    EXPECT_EQ(hash_get_n_buckets(t), buckets);
    EXPECT_EQ(hash_get_first(t), nullptr);

    // count_free only counts, so the Items are still whole and can go in again once the counters
    // are back at zero.
    std::memset(free_calls, 0, sizeof free_calls);
    for (std::size_t i = 0; i < 40; i++)
        ASSERT_EQ(hash_insert(t, &items[i]), &items[i]);
    ASSERT_EQ(hash_delete(t, &items[0]), &items[0]);  // now the caller's
    hash_free(t);
    // Keys 1 to 39 are released by hash_free. Key 0 was deleted first, and 40 to 63 were not put
    // back after the clear, so those stay at 0.
    for (std::size_t i = 0; i < 64; i++)
        EXPECT_EQ(free_calls[i], i >= 1 && i < 40 ? 1u : 0u) << i;
}

TEST(Hash, StaysConsistentThroughManyInsertsAndDeletes) {
    struct Case {
        const char *name;
        Hash_tuning tuning;
        Hash_hasher hasher;
    } cases[] = {
        {"default", {0.0f, 1.0f, 0.8f, 1.414f, false}, spread_hasher},
        {"shrinking", {0.3f, 0.5f, 0.8f, 1.414f, false}, spread_hasher},
        {"buckets", {0.2f, 0.6f, 0.6f, 2.0f, true}, grouped_hasher},
    };
    for (const Case &c : cases) {
        std::vector<Item> items = make_items(500);
        // Starts small so that it has to grow. The 10 is a number of entries for the first two
        // tunings, giving 13 buckets, and a bucket count for the third, giving 11.
        Hash_table *t = hash_initialize(10, &c.tuning, c.hasher, same_key, nullptr);
        ASSERT_NE(t, nullptr) << c.name;
        // Holds the keys the table should contain. Each step's result is checked against it, and
        // the whole table once at the end.
        std::set<std::size_t> model;
        // A fixed seed repeats the same steps on every run, so a failure can be reproduced.
        std::uint32_t state = 12345;
        // Makes eight phases of 2500 steps: in the first, third and so on 7 of 8 bit patterns
        // insert, in the others 1 of 8.
        for (int step = 0; step < 20000; step++) {
            state = state * 1103515245u + 12345u;
            std::size_t key = (state >> 16) % items.size();
            // Alternate phases that mostly insert and mostly delete, so that the
            // table both grows and (with a shrinking tuning) shrinks.
            bool insert = ((state >> 8) & 7) < (step / 2500 % 2 ? 1u : 7u);
            Item *item = &items[key];
            if (insert) {
                void *got = hash_insert(t, item);
                // Holds for a key already present too, since the entry stored for it is this same
                // pointer.
                ASSERT_EQ(got, item) << c.name;
                model.insert(key);
            } else {
                void *got = hash_delete(t, item);
                // erase returns 1 or 0 keys removed, so the one call updates the model and says
                // whether item or null is due.
                ASSERT_EQ(got, model.erase(key) ? item : nullptr) << c.name;
            }
        }
        EXPECT_TRUE(hash_table_ok(t)) << c.name;
        EXPECT_EQ(hash_get_n_entries(t), model.size()) << c.name;
        for (std::size_t k = 0; k < items.size(); k++)
            EXPECT_EQ(hash_lookup(t, &items[k]), model.count(k) ? &items[k] : nullptr) << c.name;
        hash_free(t);
    }
}

TEST(HashDeathTest, NullEntryAndOutOfRangeHasherAbort) {
    // This style runs the test program afresh for each death check instead of going on from a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Item a{1};
    // The table is made inside the statement, so it exists in the child process alone and the
    // parent has nothing to free.
    EXPECT_DEATH(
        {
            Hash_table *t = hash_initialize(30, nullptr, spread_hasher, same_key, nullptr);
            hash_insert(t, nullptr);
        },
        "");
    EXPECT_DEATH(
        {
            Hash_table *t = hash_initialize(30, nullptr, out_of_range_hasher, same_key, nullptr);
            hash_insert(t, &a);
        },
        "");
}

}  // namespace
}  // namespace vek
