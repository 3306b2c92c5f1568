// The preview of a colour scheme: what each of its entries looks like.
#pragma once

#include "colour_database.h"

namespace vek {

// Writes one line to standard output for each slot that SCHEME sets, in
// table order, and for each of its suffix rules: the slot's name or the
// rule's suffix, the value as written, and a sample name in the colours the
// value gives, framed by the scheme's (or vek's built-in) left, right and
// end sequences. Slots that colour no name get a note instead of a sample.
void print_color_preview(const Colour_scheme &scheme);

}  // namespace vek
