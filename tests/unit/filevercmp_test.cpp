#include "filevercmp.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vek {
namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

std::string shown(const char *s) {
    std::string out;
    for (const char *p = s; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 128) {
            out += *p;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return '"' + out + '"';
}

TEST(Filevercmp, OrdersThePairsAsDescribed) {
    struct Case {
        const char *a;
        const char *b;
        int expected;  // sign of filevercmp(a, b)
    } const cases[] = {
        // Equal numbers: the byte order breaks the tie.
        {"a01", "a1", -1},
        // "." and ".." before every other name, hidden names before the rest.
        {".", "..", -1},
        {".", ".a", -1},
        {"..", ".a", -1},
        {"..", "..a", -1},
        {".", "a", -1},
        {"..", "~", -1},
        {"", ".", -1},
        {".z", "a", -1},
        {".zz", "~", -1},
        {".9", "0", -1},
        // Numbers compare by value.
        {"file-9.txt", "file-10.txt", -1},
        {"foo-1.9", "foo-1.10", -1},
        {"a2", "a10", -1},
        {"a0010", "a9", 1},
        // "~" before the end of the string, the end before a ".".
        {"a~", "a", -1},
        {"a~", "a1", -1},
        {"a", "a.b", -1},
        // Names equal but for their suffixes are ordered by the suffixes.
        {"abc.tar.bz2", "abc.tar.gz", -1},
        {"disk.img2", "disk.img10", -1},
        // Otherwise the suffixes play no part.
        {"a.tar.gz", "a1.txt", -1},
        {"file.txt", "file1.c", -1},
        // A "." followed by a digit ends no suffix: "-1.2" is compared whole.
        {"x-1.2", "x-1a", 1},
        // A final "." stays in the suffix.
        {"x.b.", "x1", -1},
        // The leading "." of hidden names is set aside before suffixes are found.
        {".x.b", ".x1", -1},
        // Letters before other bytes.
        {"aa", "a_1", -1},
        {"aZ", "a-", -1},
        // Bytes of 128 and above are not letters and weigh above "_".
        {"az", "a\xc3\xa9", -1},
        {"a_", "a\xc3\xa9", -1},
        {"a~", "a\xff", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(filevercmp(c.a, c.b)), c.expected) << shown(c.a) << " vs " << shown(c.b);
        EXPECT_EQ(sign(filevercmp(c.b, c.a)), -c.expected) << shown(c.b) << " vs " << shown(c.a);
    }
}

TEST(Filevercmp, IsZeroOnlyForIdenticalStrings) {
    const char *const names[] = {"",   ".",   "..",   ".bashrc",    "a",
                                 "a1", "a01", "a001", "abc.tar.gz", "\xc3\xa9"};
    for (const char *a : names) {
        for (const char *b : names) {
            const bool same = std::string(a) == b;
            EXPECT_EQ(filevercmp(a, b) == 0, same) << shown(a) << " vs " << shown(b);
        }
    }
}

TEST(Filevercmp, GivesAConsistentOrderOverMixedNames) {
    // Listed in ascending version order; every pair must agree with it.
    const char *const ordered[] = {
        "",       ".",  "..",  ".a", "~",   "a~",        "a",     "a.b",    "a01", "a1",
        "a1.txt", "a2", "a10", "aa", "a_1", "a\xc3\xa9", "b-1.9", "b-1.10", "b-2",
    };
    const std::size_t n = sizeof ordered / sizeof ordered[0];
    for (std::size_t i = 0; i < n; i++) {
        for (std::size_t j = i + 1; j < n; j++) {
            EXPECT_LT(filevercmp(ordered[i], ordered[j]), 0)
                << shown(ordered[i]) << " vs " << shown(ordered[j]);
            EXPECT_GT(filevercmp(ordered[j], ordered[i]), 0)
                << shown(ordered[j]) << " vs " << shown(ordered[i]);
        }
    }
}

// The prepared comparison, with the shortcut of the names' leads, is
// filevercmp itself over every pair of each set: random names of the bytes
// that matter to it; names put together from pieces, which share long
// beginnings, digits and suffixes past the eight bytes of the leads; and
// every byte after beginnings of seven and eight bytes, on both sides of
// the leads' end.
TEST(Filevercmp, PreparedKeysGiveTheSameResults) {
    std::uint32_t seed = 2024;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    const auto random_names = [&next](const std::vector<std::string> &pieces, std::size_t max) {
        std::vector<std::string> names;
        for (int i = 0; i < 400; i++) {
            std::string name;
            for (std::size_t k = next() % (max + 1); k > 0; k--)
                name += pieces[next() % pieces.size()];
            names.push_back(name);
        }
        return names;
    };
    std::vector<std::string> every_byte;
    for (const char *start : {"", ".", "aaaaaaa", "aaaaaaaa", ".aaaaaa~"})
        for (int c = 1; c < 256; c++)
            for (const char *end : {"", "1"})
                every_byte.push_back(start + std::string(1, static_cast<char>(c)) + end);
    const std::vector<std::vector<std::string>> sets = {
        random_names(
            {".", ".", "~", "~", "0", "0", "1", "9", "a", "Z", "z", "-", "_", "/", "\x80", "\xff"},
            8),
        random_names(
            {"a", "b",  "Z",    "~",    ".",    "-",   "_",   "0",   "00",      "1",
             "9", "10", "\x80", "\xff", ".tar", ".gz", ".c~", "lib", "libfoo-", "abcdefgh"},
            6),
        every_byte,
    };
    for (std::vector<std::string> names : sets) {
        for (const char *fixed : {"", ".", "..", "...", ".a", "a", "~", ".~", "a.b", "a~"})
            names.push_back(fixed);
        std::vector<filevercmp_key> keys;
        for (const auto &n : names)
            keys.push_back(filevercmp_prepare(n.c_str()));
        for (std::size_t i = 0; i < names.size(); i++)
            for (std::size_t j = 0; j < names.size(); j++) {
                const char *a = names[i].c_str();
                const char *b = names[j].c_str();
                ASSERT_EQ(filevercmp(a, b), filevercmp_prepared(a, keys[i], b, keys[j]))
                    << shown(a) << " " << shown(b);
            }
    }
}

}  // namespace
}  // namespace vek
