#include "hard_locale.h"

#include <locale.h>

#include <cstring>

namespace vek {

bool hard_locale(int category) {
    const char *name = setlocale(category, nullptr);
    if (!name) return true;
    return strcmp(name, "C") != 0 && strcmp(name, "POSIX") != 0;
}

}  // namespace vek
