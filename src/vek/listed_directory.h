// The directory whose entries are being written, for the writers that name
// an entry by its path (hyperlinks, JSON).  Set on the main thread before
// its entries are read and written; read by any thread while they are.
#pragma once
#include <string>

namespace vek {

// DIRNAME as the listing opens it; "" (the start) for the operands.
void set_listed_directory(const char *dirname);
const std::string &listed_directory();

// Appends the path by which the listing reaches NAME in DIRNAME, as its
// messages name it: DIRNAME, a slash unless it ends in one, and NAME; just
// NAME for an operand ("" DIRNAME), an absolute NAME or a DIRNAME of ".".
void append_entry_path(std::string &out, const std::string &dirname, const char *name);

}  // namespace vek
