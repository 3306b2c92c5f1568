/*
 * Splits off the directory part, using last_component to find where it ends.
 */
#include "dirname.h"

#include <cstdlib>
#include <cstring>

#include "basename.h"

namespace vek {

std::size_t dir_len(const char *file) {
    const std::size_t prefix = file[0] == '/' ? 1 : 0;
    std::size_t length = static_cast<std::size_t>(last_component(file) - file);
    // For a//b the length goes from 3 to 1; for //a it stops at 1, the root slash.
    while (length > prefix && file[length - 1] == '/')
        length--;
    return length;
}

char *mdir_name(const char *file) {
    std::size_t length = dir_len(file);
    const bool append_dot = length == 0;
    // append_dot counts as one byte, the room for the dot.
    char *dir = static_cast<char *>(malloc(length + append_dot + 1));
    if (!dir) return nullptr;
    memcpy(dir, file, length);
    if (append_dot) dir[length++] = '.';
    dir[length] = '\0';
    return dir;
}

}  // namespace vek
