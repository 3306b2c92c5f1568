/*
 * Saves the running byte offset of the listing on one of two stacks when asked, and prints both
 * stacks as trailer lines.
 */
#include "positions.h"

#include <cstdio>

#include "output.h"
#include "settings.h"

namespace vek {

std::size_t nimbe_pos;
nimbe_stack nimbe_obstack;
nimbe_stack subnimbe_obstack;

namespace {

void nimbe_dump_obstack(const char *prefix, const nimbe_stack &os) {
    // An empty stack writes no line, not even its prefix.
    if (os.empty()) return;
    put_str(prefix);
    for (std::size_t pos : os)
        printf(" %zu", pos);
    put_char('\n');
}

}  // namespace

void put_nimbe_margin() {
    // Counted, so later offsets include the margin: from 10, the next push records 12.
    if (settings.nimbe) put_counted("  ", 2);
}

void nimbe_push(nimbe_stack &stack) {
    if (settings.nimbe) stack.push_back(nimbe_pos);
}

// Writes past nimbe_pos, so the trailer's own bytes are not counted.
void print_nimbe_trailer() {
    nimbe_dump_obstack("//NIMBE//", nimbe_obstack);
    nimbe_dump_obstack("//SUBNIMBE//", subnimbe_obstack);
    printf("//NIMBE-OPTIONS// --quoting-style=%s\n",
           quoting_style_args[get_quoting_style(settings.filename_quoting_options)]);
}

}  // namespace vek
