/*
 * Gathers byte offsets in two stacks while the listing is written, then prints them in decimal in
 * the trailer.
 */
#include "positions.h"

#include <cstring>

#include "line_end.h"
#include "output.h"
#include "settings.h"
#include "umaxtostr.h"

namespace vek {

nimbe_stack nimbe_obstack;
nimbe_stack subnimbe_obstack;

namespace {

void nimbe_dump_obstack(const char *prefix, const nimbe_stack &os) {
    // An empty stack gets no line, not even its prefix.
    if (os.empty()) return;
    put_counted(prefix);
    char buf[INT_BUFSIZE_BOUND];
    for (std::size_t pos : os) {
        put_counted(' ');
        put_counted(umaxtostr(pos, buf));
    }
    put_counted(line_end());
}

}  // namespace

void put_nimbe_margin() {
    if (settings.nimbe) put_counted("  ", 2);
}

void nimbe_push(nimbe_stack &stack) {
    // The offset is that of the next counted byte, so a push before a name and one after it
    // bracket the name.
    if (settings.nimbe) stack.push_back(nimbe_pos);
}

void print_nimbe_trailer() {
    nimbe_dump_obstack("//NIMBE//", nimbe_obstack);
    nimbe_dump_obstack("//SUBNIMBE//", subnimbe_obstack);
    put_counted("//NIMBE-OPTIONS// --quoting-style=");
    put_counted(quoting_style_args[get_quoting_style(&settings.filename_quoting_options)]);
    put_counted(line_end());
}

}  // namespace vek
