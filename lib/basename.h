// Last components of slash-separated file names; pure string functions.
#pragma once
#include <cstddef>

namespace vek {

// The start of NAME's last component, trailing slashes included; the end of
// NAME for a name of only slashes or the empty name.
char *last_component(const char *name);
// NAME's length without trailing slashes, but at least 1 for a non-empty name.
std::size_t base_len(const char *name);

}  // namespace vek
