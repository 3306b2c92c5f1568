// Version-aware comparison of file names: embedded numbers compare by value
// and trailing suffixes such as ".tar.gz" do not disturb the order, so
// "file-9.txt" goes before "file-10.txt".  Works on bytes alone, never
// consults the locale, allocates nothing and cannot fail.
#pragma once

namespace vek {

// Negative when S1 goes first, positive when S2 goes first, 0 only when the
// strings are identical.  "." and ".." go first, then hidden names; "~" sorts
// before everything, even the end of the name, and letters before other bytes.
int filevercmp(const char *s1, const char *s2);

}  // namespace vek
