/*
 * Finds the last component of a slash-separated name by scanning, without allocating or changing
 * it.
 */
#include "basename.h"

#include <cstring>

namespace vek {

char *last_component(const char *name) {
    const char *base = name;
    while (*base == '/')
        base++;
    bool after_slash = false;
    for (const char *p = base; *p; p++) {
        if (*p == '/') {
            after_slash = true;
        } else if (after_slash) {
            // Slashes move base only once another character follows, so a/b// yields b//.
            base = p;
            after_slash = false;
        }
    }
    return const_cast<char *>(base);
}

std::size_t base_len(const char *name) {
    std::size_t len = strlen(name);
    while (len > 1 && name[len - 1] == '/')
        len--;
    return len;
}

}  // namespace vek
