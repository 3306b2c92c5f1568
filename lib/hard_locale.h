// Whether a locale category is set to something other than the portable
// "C"/"POSIX" locale, so that locale-specific behaviour should be used.
#pragma once

namespace vek {

// True unless CATEGORY's locale name is exactly "C" or "POSIX"; an unknown
// name also counts as a hard locale.
bool hard_locale(int category);

// True when the collation of the current locale compares strings byte by
// byte, so that strcoll and strcmp give the same order (and strcoll cannot
// fail): the C and POSIX locales, and every locale whose collation has no
// rules, such as C.UTF-8.
bool collation_is_bytewise();

}  // namespace vek
