/*
 * Tests mpsort, which sorts an array of pointers using scratch slots behind it, and
 * mpsort_parallel, which must give the same order with a Worker_pool. Records are generated from
 * fixed seeds, and a Buffer holds pointers to them between guard slots. After a sort, the pointers
 * are compared with those of std::stable_sort or of the serial sort, so a swap of two equal
 * elements shows up as a failure. Comparison functions take no context argument, so the counting
 * and random ones keep their state in globals that a test must set before it sorts.
 */
#include "mpsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "test_locale.h"
#include "worker_pool.h"

namespace vek {
namespace {

struct Rec {
    int key;
    int seq;  // input position, to check stability
};

// Subtracting two comparison results yields -1, 0 or 1 and, unlike ka - kb, cannot overflow.
int by_key(const void *a, const void *b) {
    const int ka = static_cast<const Rec *>(a)->key;
    const int kb = static_cast<const Rec *>(b)->key;
    return (ka > kb) - (ka < kb);
}

// Runs on across sorts, so it has to be zeroed before each measured one.
std::size_t comparisons;
int counting_by_key(const void *a, const void *b) {
    comparisons++;
    return by_key(a, b);
}

// Small deterministic generator, so failures are reproducible.
std::uint32_t next_random(std::uint32_t &state) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The upper
    // 16 bits are returned, because the low bits of such a generator repeat after short periods;
    // results lie in 0 to 65535.
    state = state * 1103515245u + 12345u;
    return state >> 16;
}

// The seed is taken by value, so equal arguments give equal records. key_range must not be zero,
// as it is a divisor.
std::vector<Rec> make_records(std::size_t n, std::uint32_t key_range, std::uint32_t seed) {
    std::vector<Rec> recs(n);
    for (std::size_t i = 0; i < n; i++)
        recs[i] = {static_cast<int>(next_random(seed) % key_range), static_cast<int>(i)};
    return recs;
}

// A pointer vector laid out as mpsort expects, with guard slots in front of
// it and after its n/2 scratch slots, all filled with a sentinel.
class Buffer {
  public:
    static constexpr std::size_t guard = 8;

    // Stores addresses of the elements of recs, so that vector must outlive the buffer and must
    // not reallocate. For 5 records the slots are 8 + 5 + 2 + 8 = 23.
    explicit Buffer(const std::vector<Rec> &recs)
        : n_(recs.size()), slots_(guard + n_ + n_ / 2 + guard, &sentinel) {
        for (std::size_t i = 0; i < n_; i++)
            slots_[guard + i] = &recs[i];
    }
    const void **base() { return slots_.data() + guard; }
    // True when nothing outside the n pointers and their scratch changed.
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard; i++)
            if (slots_[i] != &sentinel) return false;
        // The scratch slots are skipped because the sort may leave anything in them. With 5
        // records the rear guard starts at index 8 + 5 + 2 = 15.
        for (std::size_t i = guard + n_ + n_ / 2; i < slots_.size(); i++)
            if (slots_[i] != &sentinel) return false;
        return true;
    }
    std::vector<const Rec *> sorted() const {
        std::vector<const Rec *> out;
        for (std::size_t i = 0; i < n_; i++)
            out.push_back(static_cast<const Rec *>(slots_[guard + i]));
        return out;
    }

  private:
    // Only its address matters: it differs from that of any record, so an overwritten guard is
    // noticed.
    static inline const int sentinel = 0;
    // Must stay declared before slots_, whose initializer reads it.
    std::size_t n_;
    std::vector<const void *> slots_;
};

int by_strcmp(const void *a, const void *b) {
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
int by_strcoll(const void *a, const void *b) {
    return strcoll(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Returns addresses within recs rather than copies, so comparing with Buffer::sorted checks the
// order of equal keys too.
std::vector<const Rec *> stable_reference(const std::vector<Rec> &recs) {
    std::vector<const Rec *> out;
    for (const Rec &r : recs)
        out.push_back(&r);
    std::stable_sort(out.begin(), out.end(),
                     [](const Rec *a, const Rec *b) { return a->key < b->key; });
    return out;
}

TEST(Mpsort, SortsEveryArrayOfUpToThreeElements) {
    // Every key sequence of length 0 to 3 over three values, duplicates included.
    for (std::size_t n = 0; n <= 3; n++) {
        // Ends as 3 to the power n, the number of key sequences; for n = 0 it stays 1, so the
        // empty array is tested once.
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < n; i++)
            combinations *= 3;
        for (std::size_t code = 0; code < combinations; code++) {
            std::vector<Rec> recs(n);
            std::size_t c = code;
            // Reads the keys as base-3 digits of code, lowest first. For n = 2 and code 5, 5 % 3
            // gives key 2, then 5 / 3 = 1 gives key 1.
            for (std::size_t i = 0; i < n; i++, c /= 3)
                recs[i] = {static_cast<int>(c % 3), static_cast<int>(i)};
            Buffer buf(recs);
            mpsort(buf.base(), n, by_key);
            EXPECT_EQ(buf.sorted(), stable_reference(recs)) << "n=" << n << " code=" << code;
            EXPECT_TRUE(buf.guards_intact()) << "n=" << n << " code=" << code;
        }
    }
}

TEST(Mpsort, LeavesTwoEqualElementsInPlace) {
    std::vector<Rec> recs = {{5, 0}, {5, 1}};
    Buffer buf(recs);
    mpsort(buf.base(), 2, by_key);
    ASSERT_EQ(buf.sorted().size(), 2u);
    EXPECT_EQ(buf.sorted()[0], &recs[0]);
    EXPECT_EQ(buf.sorted()[1], &recs[1]);
}

TEST(Mpsort, IsStableAtManySizes) {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 70; n++)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {127, 128, 129, 255, 256, 257, 1000, 1023, 1025, 4099});
    for (std::size_t n : sizes) {
        // Few distinct keys, so that most elements have equals.
        // The sizes are small, so the key range and the seed fit 32 bits.
        const auto small = static_cast<std::uint32_t>(n);
        // At n = 70 this allows 1 + 70 / 8 = 9 keys; below n = 8 there is a single key, so the
        // input order must come back unchanged.
        std::vector<Rec> recs = make_records(n, 1 + small / 8, 42 + small);
        Buffer buf(recs);
        mpsort(buf.base(), n, by_key);
        EXPECT_EQ(buf.sorted(), stable_reference(recs)) << "n=" << n;
        EXPECT_TRUE(buf.guards_intact()) << "n=" << n;
    }
}

TEST(Mpsort, SortsSortedAndReversedInputWithinNLogNComparisons) {
    const std::size_t n = 1000;
    // log2(1000) is just under 10, so the limit is 10000 comparisons.
    const std::size_t bound = n * 10;  // n * ceil(log2(n))
    for (bool reversed : {false, true}) {
        std::vector<Rec> recs(n);
        for (std::size_t i = 0; i < n; i++) {
            int key = static_cast<int>(reversed ? n - 1 - i : i);
            recs[i] = {key, static_cast<int>(i)};
        }
        Buffer buf(recs);
        comparisons = 0;
        mpsort(buf.base(), n, counting_by_key);
        std::vector<const Rec *> got = buf.sorted();
        // The keys are exactly 0 to n - 1, each once, so position i must hold key i.
        for (std::size_t i = 0; i < n; i++)
            ASSERT_EQ(got[i]->key, static_cast<int>(i)) << "reversed=" << reversed;
        EXPECT_LE(comparisons, bound) << "reversed=" << reversed;
        EXPECT_TRUE(buf.guards_intact()) << "reversed=" << reversed;
    }
}

// Answers at random, as a collation that has started failing might.  It
// also checks that it is only ever shown the caller's own records, never a
// sentinel or a stale scratch slot.
const Rec *records_begin;
// One past the last record, as random_order treats the range as half open.
const Rec *records_end;
std::uint32_t random_state;
bool saw_foreign_pointer;
int random_order(const void *a, const void *b) {
    for (const void *p : {a, b}) {
        const Rec *r = static_cast<const Rec *>(p);
        // The flag is only ever set here, so one bad pointer in a whole sort is remembered until
        // the test clears it.
        if (r < records_begin || r >= records_end) saw_foreign_pointer = true;
    }
    // Maps the remainders 0, 1 and 2 to -1, 0 and 1, whatever the arguments are.
    return static_cast<int>(next_random(random_state) % 3) - 1;
}

TEST(Mpsort, StaysInItsBufferWithAnInconsistentComparison) {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 100; n++)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {257, 1000, 4097});
    for (std::size_t n : sizes) {
        const auto small = static_cast<std::uint32_t>(n);  // at most 4097
        std::vector<Rec> recs = make_records(n, 1000, 7 + small);
        // The bounds, the random state and the flag must be in place before mpsort makes its first
        // comparison.
        records_begin = recs.data();
        records_end = recs.data() + n;
        random_state = 99 + small;
        saw_foreign_pointer = false;
        Buffer buf(recs);
        mpsort(buf.base(), n, random_order);
        EXPECT_FALSE(saw_foreign_pointer) << "n=" << n;
        EXPECT_TRUE(buf.guards_intact()) << "n=" << n;
        // Whatever the answers, the result is a permutation of the input.
        std::vector<const Rec *> got = buf.sorted();
        // Ordering by address undoes whatever order the sort produced. The records are contiguous,
        // so their addresses ascend in input order and match all, unless a pointer was lost or
        // duplicated.
        std::sort(got.begin(), got.end());
        std::vector<const Rec *> all;
        for (const Rec &r : recs)
            all.push_back(&r);
        EXPECT_EQ(got, all) << "n=" << n;
    }
}

// The parallel sort gives mpsort's order, ties in input order, for every
// size around its run lengths and thread counts, with many equal keys.
TEST(MpsortParallel, GivesMpsortsOrder) {
    for (unsigned threads : {1u, 2u, 3u, 4u, 8u}) {
        Worker_pool pool(threads);
        for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u, 511u, 512u, 513u, 1000u, 4097u, 20011u})
            for (std::uint32_t range : {1u, 3u, 1000u}) {
                // Both sorts point into this one vector, so their results can be compared by
                // address.
                const std::vector<Rec> recs =
                    make_records(n, range, static_cast<std::uint32_t>(77 + n + range));
                Buffer serial(recs);
                mpsort(serial.base(), n, by_key);
                std::vector<const void *> parallel;
                for (const Rec &r : recs)
                    parallel.push_back(&r);
                // This array has exactly n slots, without the n / 2 scratch slots that mpsort
                // needs.
                mpsort_parallel(parallel.data(), n, by_key, pool);
                const std::vector<const Rec *> expected = serial.sorted();
                ASSERT_EQ(expected.size(), parallel.size());
                for (std::size_t i = 0; i < n; i++)
                    ASSERT_EQ(expected[i], parallel[i]) << threads << " threads, n " << n;
            }
    }
}

// With text comparisons, in the byte order and in a language's collation.
TEST(MpsortParallel, SortsNamesAsMpsortDoes) {
    // The 17 words form at most 289 pairs, so 30000 names contain many equal strings at different
    // addresses, which tests stability as well.
    static const char *const words[] = {"a",      "A", "b", "a-b", "ab", "a.b", "_x", "0", "0.txt",
                                        "0-.txt", "É", "e", "é",   "z",  "Z",   "ß",  "ss"};
    std::vector<std::string> names;
    std::uint32_t seed = 5;
    for (int i = 0; i < 30000; i++)
        names.push_back(std::string(words[next_random(seed) % std::size(words)]) +
                        words[next_random(seed) % std::size(words)]);
    Worker_pool pool(4);
    for (const char *locale : {"C", "en_US.UTF-8"}) {
        ASSERT_TRUE(entered_locale(locale));
        for (comparison_function cmp : {by_strcmp, by_strcoll}) {
            std::vector<const void *> serial, parallel;
            for (const std::string &n : names)
                serial.push_back(n.c_str());
            parallel = serial;
            // Scratch room is added after the copy to parallel, so only the serial array has it;
            // it is cut off again before the comparison.
            serial.resize(serial.size() + serial.size() / 2);
            mpsort(serial.data(), names.size(), cmp);
            serial.resize(names.size());
            mpsort_parallel(parallel.data(), names.size(), cmp, pool);
            EXPECT_EQ(serial, parallel) << locale;
        }
    }
    // There is no fixture here to restore the locale.
    setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace vek
