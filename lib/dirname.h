// Directory parts of slash-separated file names; pure string functions.
#pragma once
#include <cstddef>

namespace vek {

// Length of FILE's directory part without the slashes that separate it from
// the last component, keeping the root slash of an absolute name; 0 if none.
std::size_t dir_len(const char *file);
// A new copy of FILE's directory part, or "." when it has none; null when
// memory runs out.
char *mdir_name(const char *file);

}  // namespace vek
