// Any bytes but NUL as one word of shell input that reads back as exactly
// those bytes: for the Bourne shell family and for the C shell family.
#pragma once
#include <string>
#include <string_view>

namespace vek {

// TEXT between single quotes; each single quote in it becomes '\'' (the
// quoting ends, an escaped quote, the quoting starts again).
std::string sh_quote(std::string_view text);

// TEXT between single quotes, for the C shell: a single quote and the
// history character '!' stand outside the quotes behind a backslash, and a
// newline inside them has a backslash before it. Such a word read through a
// command substitution must be quoted there ("`...`"): unquoted, the shell
// breaks the output into words and expands the braces in it.
std::string csh_quote(std::string_view text);

}  // namespace vek
