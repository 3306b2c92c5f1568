// Version-aware comparison of file names: embedded numbers compare by value
// and trailing suffixes such as ".tar.gz" do not disturb the order, so
// "file-9.txt" goes before "file-10.txt".  Works on bytes alone, never
// consults the locale, allocates nothing and cannot fail.
#pragma once
#include <cstdint>

namespace vek {

// Negative when S1 goes first, positive when S2 goes first, 0 only when the
// strings are identical.  "." and ".." go first, then hidden names; "~" sorts
// before everything, even the end of the name, and letters before other bytes.
int filevercmp(const char *s1, const char *s2);

// What filevercmp derives from one name on every call, derived once, for
// sorting many names: filevercmp_prepared gives exactly filevercmp's result.
struct filevercmp_key {
    // The first 8 bytes of the part before the suffix (after a leading
    // '.'), from the most significant down, cut at its first digit and
    // filled up with zeros.  When two names' leads differ, their first
    // difference decides the comparison.
    std::uint64_t lead;
    std::uint32_t prefix_len;  // the part before the suffix (after a leading '.')
    std::uint32_t len;         // the whole name after a leading '.'
    bool prepared;             // false for "", "." and ".."
    bool hidden;               // begins with '.'
    bool has_suffix;
};
filevercmp_key filevercmp_prepare(const char *name);
int filevercmp_prepared(const char *s1, const filevercmp_key &k1, const char *s2,
                        const filevercmp_key &k2);

}  // namespace vek
