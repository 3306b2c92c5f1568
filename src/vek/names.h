// Writing entry names as the listing shows them: quoted, optionally with
// '?' for what cannot be shown, coloured, and followed by a type indicator.
#pragma once
#include <sys/types.h>

#include <cstddef>

#include "entry_table.h"
#include "output.h"
#include "positions.h"
#include "quotearg.h"

namespace vek {

struct Link_directory;

// Quotes NAME with OPTIONS and writes it to OUT unless OUT is null (any
// thread). Stores its display width through WIDTH when not null; returns
// its bytes. A name the options copy unchanged is written directly; every
// other name goes through the quoting engine (quote_name_simply).
std::size_t quote_name(Text_sink *out, const char *name, const quoting_options *options,
                       std::size_t *width);
// The same, always through the quoting engine: the reference for the
// direct path above.
std::size_t quote_name_simply(Text_sink *out, const char *name, const quoting_options *options,
                              std::size_t *width);

// On the main thread: writes F's name (or its link target) to standard
// output with colour and, under --hyperlink, as a link into LINKS,
// recording its offsets on STACK when not null, after its icon under
// --icons; returns its bytes, counting the icon's columns and space.
std::size_t print_name_with_quoting(const Link_directory &links, const fileinfo *f,
                                    bool symlink_target, nimbe_stack *stack, std::size_t start_col);

// The indicator character for the entry, or 0 for none.
char get_type_indicator(bool stat_ok, mode_t mode, Filetype type);
// Writes the indicator to OUT, if any; true when one was written.
bool print_type_indicator(Text_sink &out, bool stat_ok, mode_t mode, Filetype type);

}  // namespace vek
