// Keyword lookup with unambiguous abbreviations and synonyms (keywords whose
// values are byte-wise equal), and the standard diagnostics for a bad word.
#pragma once
#include <cstddef>

namespace vek {

using argmatch_exit_fn = void (*)();

// Called when a mandatory lookup fails.  The library default exits with
// status 1; the program installs one that prints its usage hint first.
extern argmatch_exit_fn argmatch_die;

// Index of the keyword matching ARG, -1 for none, -2 when ambiguous.
// VALLIST (may be null) holds one value of VALSIZE bytes per keyword.
int argmatch(const char *arg, const char *const *arglist, const void *vallist, std::size_t valsize);
// "invalid argument %s for %s" (PROBLEM -1) or "ambiguous argument %s for %s".
void argmatch_invalid(const char *context, const char *value, int problem);
// "Valid arguments are:" and the keywords, synonyms grouped on one line.
void argmatch_valid(const char *const *arglist, const void *vallist, std::size_t valsize);
// argmatch, and on failure both diagnostics and EXIT_FN; returns the index.
int __xargmatch_internal(const char *context, const char *arg, const char *const *arglist,
                         const void *vallist, std::size_t valsize, argmatch_exit_fn exit_fn);
// The first keyword whose value equals the VALSIZE bytes at VALUE, or null.
const char *argmatch_to_argument(const void *value, const char *const *arglist, const void *vallist,
                                 std::size_t valsize);

}  // namespace vek
