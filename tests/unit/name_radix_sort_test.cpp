/*
 * Compares radix_sort_names with the stable merge sort mpsort on generated and hand-picked names.
 * Names lays out each text behind its rank, and both sorts start from the same pointers in rank
 * order. The results are compared as pointers, forward and reversed, without and with a worker
 * pool. The generator is seeded with constants, so a failure repeats on the next run.
 */
#include "name_radix_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mpsort.h"
#include "worker_pool.h"

namespace vek {
namespace {

// Each name is stored just after its rank, as the entry table stores it.
std::uint32_t rank_before(const char *name) {
    std::uint32_t rank;
    // The four bytes before a name are plain characters with no promised alignment, so they are
    // copied out, not read through a cast pointer.
    memcpy(&rank, name - sizeof rank, sizeof rank);
    return rank;
}

// Owns the bytes that the pointers refer to, so it must outlive them. Pointers are taken only
// after the constructor is done: while storage_ grows, short strings may move together with their
// characters.
class Names {
  public:
    explicit Names(const std::vector<std::string> &names) {
        for (std::size_t i = 0; i < names.size(); i++) {
            const auto rank = static_cast<std::uint32_t>(i);
            std::string s(sizeof rank, '\0');
            memcpy(s.data(), &rank, sizeof rank);
            storage_.push_back(s + names[i]);
        }
    }
    // The names in the order given.
    std::vector<const char *> pointers() const {
        std::vector<const char *> v;
        for (const std::string &s : storage_)
            v.push_back(s.c_str() + sizeof(std::uint32_t));
        return v;
    }

  private:
    std::vector<std::string> storage_;
};

int forward(const void *a, const void *b) {
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
// Swaps the arguments and still gives 0 for equal names, so a stable sort leaves these in rank
// order in the reversed listing too. Reversing the forward result would turn them around.
int backward(const void *a, const void *b) {
    return forward(b, a);
}

// The merge sort's order of NAMES, given in rank order.
std::vector<const char *> merge_sorted(const Names &names, bool reverse) {
    std::vector<const char *> v = names.pointers();
    const std::size_t n = v.size();
    // The extra half is working space for mpsort behind the n pointers: 5 names get 7 slots.
    std::vector<const void *> slots(n + n / 2);
    for (std::size_t i = 0; i < n; i++)
        slots[i] = v[i];
    mpsort(slots.data(), n, reverse ? backward : forward);
    for (std::size_t i = 0; i < n; i++)
        v[i] = static_cast<const char *>(slots[i]);
    return v;
}

// Checks both orders, on this thread and on a pool, against the merge sort.
void expect_merge_sort_order(const std::vector<std::string> &input, const std::string &what) {
    const Names names(input);
    Worker_pool pool(4);
    for (const bool reverse : {false, true}) {
        const std::vector<const char *> expected = merge_sorted(names, reverse);
        // The cast gives both list elements one type, without which the list's type could not be
        // deduced.
        for (Worker_pool *p : {static_cast<Worker_pool *>(nullptr), &pool}) {
            // The sort works in place, so each run needs a fresh copy in rank order.
            std::vector<const char *> got = names.pointers();
            radix_sort_names(got.data(), got.size(), rank_before, reverse, p);
            // Pointers, not texts: equal names must keep their ranks' order.
            EXPECT_EQ(got, expected)
                << what << (reverse ? " reversed" : "") << (p ? " on the pool" : "");
        }
    }
}

std::uint32_t next_random(std::uint32_t &state) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so only the upper 16 are used.
    // From state 1 the new state is 1103527590 and the result 16838.
    return state >> 16;
}

// N names of up to MAX_LEN bytes drawn from ALPHABET.
std::vector<std::string> random_names(std::size_t n, std::size_t max_len,
                                      const std::string &alphabet, std::uint32_t seed) {
    std::vector<std::string> names(n);
    for (std::string &name : names) {
        // Lengths run from 0 to max_len inclusive, so empty names occur: with max_len 3, a draw of
        // 16838 gives length 2.
        const std::size_t len = next_random(seed) % (max_len + 1);
        for (std::size_t i = 0; i < len; i++)
            name += alphabet[next_random(seed) % alphabet.size()];
    }
    return names;
}

std::string every_byte() {
    std::string s;
    // Starts at 1 because a zero byte would end the name early.
    for (int c = 1; c < 256; c++)
        s += static_cast<char>(c);
    return s;
}

TEST(NameRadixSort, OrdersAsTheStableMergeSortAtEverySize) {
    // Up to three letters of "ab" make only 1 + 2 + 4 + 8 = 15 different names, so from n = 16 on
    // there must be equal ones, which test stability. Sizes 0 and 1 cover input with nothing to
    // sort.
    for (std::size_t n = 0; n <= 80; n++)
        expect_merge_sort_order(random_names(n, 3, "ab", static_cast<std::uint32_t>(n)),
                                "n=" + std::to_string(n));
}

TEST(NameRadixSort, OrdersAsTheStableMergeSortOnRandomAndAdversarialNames) {
    // The names differ only after 300 equal bytes, so a sort that looks at a limited beginning
    // would leave them unordered.
    const std::string prefix(300, 'p');
    std::vector<std::string> long_prefixes = random_names(2000, 4, "pq", 7);
    for (std::string &name : long_prefixes)
        name = prefix + name;
    std::vector<std::string> mixed = random_names(3000, 12, every_byte(), 11);
    mixed.insert(mixed.end(), 50, "");  // the empty name, from the command line
    mixed.insert(mixed.end(), 50, "\x80");
    const struct {
        const char *what;
        std::vector<std::string> names;
    } cases[] = {
        {"letters and digits", random_names(20000, 20, "abcXYZ019._-", 3)},
        {"few letters, many equal", random_names(5000, 4, "ab", 5)},
        {"every byte value, empty names", mixed},
        {"long common prefixes", long_prefixes},
        {"all equal", std::vector<std::string>(1000, "same")},
        {"one another's prefixes", {"aaa", "a", "aa", "", "aaaa", "a", "aaa"}},
    };
    for (const auto &c : cases)
        expect_merge_sort_order(c.names, c.what);
}

}  // namespace
}  // namespace vek
