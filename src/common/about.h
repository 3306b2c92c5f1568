// What every program of the package says about itself: the lines that end
// its help text and its version text.
#pragma once

namespace vek {

// The lines after a help text: where to report bugs in the command NAME (when
// the build names an address) and, outside English locales, its
// translations, the home pages and how to read the full manual.
void emit_help_footer(const char *name);

// The version text of the command NAME, with the package's version,
// copyright and authors.
void print_package_version(const char *name);

}  // namespace vek
