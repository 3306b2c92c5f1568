// Compiled once for the programs run from the build tree, which find the
// catalogues built beside them, and once for the installed programs, which
// find the installed ones. VEK_CATALOGUE_DIR is the absolute directory;
// VEK_CATALOGUE_DIR_FROM_BIN, when defined, is the same directory relative to
// the executable's directory, so that a tree installed under another prefix or
// unpacked under another root still finds its own catalogues.
#include "catalogue_dir.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace vek {

namespace {

#ifdef VEK_CATALOGUE_DIR_FROM_BIN
char found[PATH_MAX + sizeof VEK_CATALOGUE_DIR_FROM_BIN];

// Replaces the executable's path in FOUND by the catalogue directory: each
// leading "../" of the relative path climbs one directory, so the result has
// no "..".
bool locate_from_executable() {
    ssize_t n = readlink("/proc/self/exe", found, PATH_MAX);
    if (n <= 0 || n >= PATH_MAX || found[0] != '/') return false;
    found[n] = '\0';
    char *end = strrchr(found, '/');
    const char *rel = VEK_CATALOGUE_DIR_FROM_BIN;
    for (; strncmp(rel, "../", 3) == 0; rel += 3) {
        *end = '\0';
        end = strrchr(found, '/');
        if (!end) return false;
    }
    end[0] = '/';
    strcpy(end + 1, rel);
    return true;
}
#endif

}  // namespace

const char *catalogue_dir() {
#ifdef VEK_CATALOGUE_DIR_FROM_BIN
    if (locate_from_executable()) return found;
#endif
    return VEK_CATALOGUE_DIR;
}

}  // namespace vek
