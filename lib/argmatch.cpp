/*
 * Looks up a word in a null-terminated keyword table and words the complaint when that fails.
 * argmatch does the search and returns an index or a negative code; __xargmatch_internal passes
 * that code to argmatch_invalid, then prints the choices with argmatch_valid and calls the exit
 * function. Values are compared as raw bytes at a given stride, so the same functions serve tables
 * of different value types.
 */
#include "argmatch.h"

#include <error.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quotearg.h"
#include "translate.h"

namespace vek {

namespace {

void default_argmatch_die() {
    exit(1);
}

const char *value_at(const void *vallist, std::size_t valsize, std::size_t i) {
    return static_cast<const char *>(vallist) + i * valsize;
}

}  // namespace

argmatch_exit_fn argmatch_die = default_argmatch_die;

int argmatch(const char *arg, const char *const *arglist, const void *vallist,
             std::size_t valsize) {
    std::size_t arglen = strlen(arg);
    int matchind = -1;
    bool ambiguous = false;

    for (int i = 0; arglist[i]; i++) {
        // Only the first arglen bytes are compared, so an empty ARG matches every keyword.
        if (strncmp(arglist[i], arg, arglen) != 0) continue;
        // An exact match wins even over earlier abbreviations.
        if (strlen(arglist[i]) == arglen) return i;
        if (matchind == -1) {
            matchind = i;
        } else if (!vallist ||
                   // Both are indexes into ARGLIST, so neither is negative.
                   memcmp(value_at(vallist, valsize, static_cast<std::size_t>(matchind)),
                          value_at(vallist, valsize, static_cast<std::size_t>(i)), valsize) != 0) {
            // Not returned at once, since a later keyword may still match exactly: with foobar,
            // foobaz, foo and no values, foo gives index 2.
            ambiguous = true;
        }
    }
    return ambiguous ? -2 : matchind;
}

void argmatch_invalid(const char *context, const char *value, int problem) {
    const char *format = problem == -1 ? translate("invalid argument %s for %s")
                                       : translate("ambiguous argument %s for %s");
    error(0, 0, format, quotearg_n_style(0, locale_quoting_style, value), quote_n(1, context));
}

void argmatch_valid(const char *const *arglist, const void *vallist, std::size_t valsize) {
    const char *group_value = nullptr;
    fputs(translate("Valid arguments are:"), stderr);
    for (std::size_t i = 0; arglist[i]; i++) {
        const char *value = vallist ? value_at(vallist, valsize, i) : nullptr;
        // Only neighbours are compared, so synonyms must stand together in the table to share a
        // line; the test on i keeps the initial null group_value away from memcmp.
        if (i == 0 || !vallist || memcmp(group_value, value, valsize) != 0) {
            fprintf(stderr, "\n  - %s", quote(arglist[i]));
            group_value = value;
        } else {
            fprintf(stderr, ", %s", quote(arglist[i]));
        }
    }
    putc('\n', stderr);
}

int __xargmatch_internal(const char *context, const char *arg, const char *const *arglist,
                         const void *vallist, std::size_t valsize, argmatch_exit_fn exit_fn) {
    int res = argmatch(arg, arglist, vallist, valsize);
    if (res >= 0) return res;
    argmatch_invalid(context, arg, res);
    argmatch_valid(arglist, vallist, valsize);
    exit_fn();
    // Reached only if exit_fn returns.
    return -1;
}

const char *argmatch_to_argument(const void *value, const char *const *arglist, const void *vallist,
                                 std::size_t valsize) {
    for (std::size_t i = 0; arglist[i]; i++)
        if (memcmp(value, value_at(vallist, valsize, i), valsize) == 0) return arglist[i];
    return nullptr;
}

}  // namespace vek
