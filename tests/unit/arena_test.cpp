/*
 * Exercises the arena through its public calls: many small copies, aligned raw allocations, one
 * very large request, resets and typed objects. The tests keep the returned pointers beside the
 * expected contents and compare only after further allocations, so a block that moved or was
 * handed out twice shows up as changed bytes.
 */
#include "arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vek {
namespace {

TEST(Arena, CopiesStayWhereTheyWereMadeUntilReset) {
    Arena arena;
    // Each pointer into the arena is paired with an independent copy of its text to compare
    // against later.
    std::vector<std::pair<const char *, std::string>> made;
    // Enough to need several blocks, with sizes from empty to long.
    for (int i = 0; i < 20000; i++) {
        // Lengths run from 0 to 299 and repeat, letters cycle through 26: i = 301 gives one 'p'.
        // With terminators the copies add up to 3,000,000 bytes.
        const std::string text(static_cast<std::size_t>(i % 300), static_cast<char>('a' + i % 26));
        made.emplace_back(arena.copy(text), text);
    }
    for (const auto &[p, text] : made) {
        // strlen also proves that each copy is terminated, which memcmp alone would not.
        ASSERT_EQ(text.size(), strlen(p));
        ASSERT_EQ(0, memcmp(p, text.data(), text.size()));
    }
}

TEST(Arena, AllocationsAreAlignedAndApart) {
    Arena arena;
    std::vector<std::pair<char *, std::size_t>> made;
    for (std::size_t round = 0; round < 200; round++)
        for (std::size_t align : {1u, 2u, 4u, 8u, 16u}) {
            // Sizes stay within 1 to 97 and are mostly not multiples of the alignment, so padding
            // is needed: round 0 with align 1 gives 2 bytes, with align 16 it gives 17.
            const std::size_t size = 1 + (round * 7 + align) % 97;
            char *p = static_cast<char *>(arena.allocate(size, align));
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % align);
            // The size of made before the append is this allocation's index, so the check below
            // can recompute the fill byte. Neighbours get different bytes.
            memset(p, static_cast<int>(made.size() % 251), size);
            made.emplace_back(p, size);
        }
    // Each allocation still holds what was written into it: none overlaps.
    for (std::size_t i = 0; i < made.size(); i++)
        for (std::size_t k = 0; k < made[i].second; k++)
            ASSERT_EQ(static_cast<char>(i % 251), made[i].first[k]) << i;
}

TEST(Arena, OversizedRequestGetsABlockOfItsOwn) {
    Arena arena;
    const std::size_t big = 1 << 20;
    char *p = static_cast<char *>(arena.allocate(big, 1));
    memset(p, 1, big);
    EXPECT_GE(arena.capacity(), big);
    // A small copy after the large block must neither fail nor reach into it, hence the look at
    // the large block's last byte.
    char *q = arena.copy("after");
    EXPECT_STREQ("after", q);
    EXPECT_EQ(1, p[big - 1]);
}

TEST(Arena, ResetKeepsRoomForTheNextRound) {
    Arena arena;
    for (int i = 0; i < 10000; i++)
        arena.copy("a name of some length");
    const std::size_t before = arena.capacity();
    arena.reset();
    EXPECT_EQ(before, arena.capacity());
    // A second round of the same size fits in what was kept.
    for (int i = 0; i < 10000; i++)
        arena.copy("a name of some length");
    EXPECT_EQ(before, arena.capacity());
    // Made things are usable after a reset with a single block too.
    arena.reset();
    arena.reset();
    EXPECT_STREQ("x", arena.copy("x"));
}

TEST(Arena, MakeValueInitialises) {
    struct Record {
        int a;
        double b;
        char c[5];
    };
    Arena arena;
    for (int i = 0; i < 1000; i++) {
        Record *r = arena.make<Record>();
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(r) % alignof(Record));
        EXPECT_EQ(0, r->a);
        EXPECT_EQ(0.0, r->b);
        EXPECT_EQ(0, r->c[4]);
        r->a = i;
    }
}

}  // namespace
}  // namespace vek
