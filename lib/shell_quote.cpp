/*
 * Both functions build one single-quoted word byte by byte; empty text still gives a pair of
 * quotes.
 */
#include "shell_quote.h"

namespace vek {

std::string sh_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string csh_quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // For example, a!b becomes 'a'\!'b': the quoting closes, the escaped character follows,
        // and the quoting reopens.
        if (c == '\'' || c == '!') {
            quoted += '\'';
            quoted += '\\';
            quoted += c;
            quoted += '\'';
        } else {
            if (c == '\n') quoted += '\\';
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

}  // namespace vek
