// Whether a locale category is set to something other than the portable
// "C"/"POSIX" locale, so that locale-specific behaviour should be used.
#pragma once

namespace vek {

// True unless CATEGORY's locale name is exactly "C" or "POSIX"; an unknown
// name also counts as a hard locale.
bool hard_locale(int category);

}  // namespace vek
