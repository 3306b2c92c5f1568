/*
 * Builds a joined name in one malloc block that the caller must free; file_name_concat wraps
 * mfile_name_concat and ends the program when it gets null.
 */
#include "filenamecat.h"

#include <cstdlib>
#include <cstring>

#include "basename.h"
#include "xalloc_die.h"

namespace vek {

char *mfile_name_concat(const char *dir, const char *abase, char **base_in_result) {
    const char *dirbase = last_component(dir);
    const std::size_t dirbaselen = base_len(dirbase);
    const std::size_t dirlen = static_cast<std::size_t>(dirbase - dir) + dirbaselen;
    // An empty last component gets no slash, nor does one that already ends in a slash.
    const bool needs_separator = dirbaselen != 0 && dirbase[dirbaselen - 1] != '/';

    const char *base = abase;
    while (*base == '/')
        base++;
    const std::size_t baselen = strlen(base);

    // needs_separator adds 0 or 1 and the last 1 is for the NUL: "a" and "b" take 4 bytes.
    char *result = static_cast<char *>(malloc(dirlen + needs_separator + baselen + 1));
    if (!result) return nullptr;
    char *p = static_cast<char *>(memcpy(result, dir, dirlen)) + dirlen;
    if (needs_separator) *p++ = '/';
    if (base_in_result) *base_in_result = p - (abase[0] == '/');
    memcpy(p, base, baselen);
    p[baselen] = '\0';
    return result;
}

char *file_name_concat(const char *dir, const char *abase, char **base_in_result) {
    char *p = mfile_name_concat(dir, abase, base_in_result);
    if (!p) xalloc_die();
    return p;
}

}  // namespace vek
