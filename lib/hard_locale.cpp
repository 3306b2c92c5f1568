#include "hard_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>

#include <cstring>

namespace vek {

bool hard_locale(int category) {
    const char *name = setlocale(category, nullptr);
    if (!name) return true;
    return strcmp(name, "C") != 0 && strcmp(name, "POSIX") != 0;
}

bool collation_is_bytewise() {
    if (!hard_locale(LC_COLLATE)) return true;
    // The number of collation rules is a word item: the low 32 bits of what
    // nl_langinfo returns.  Without rules, strcoll is strcmp.
    const auto rules = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(nl_langinfo(_NL_COLLATE_NRULES)));
    return rules == 0;
}

}  // namespace vek
