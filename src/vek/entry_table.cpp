/*
 * Empties the entry table for refilling; its vectors keep their capacity.
 */
#include "entry_table.h"

namespace vek {

Entry_table::Entry_table() = default;
Entry_table::~Entry_table() = default;

void clear_files(Entry_table &table) {
    table.cwd_file.clear();
    table.times.clear();
    table.cwd_n_used = 0;
    table.widths = {};
    // The entries pointing into both arenas are already gone.
    table.names.reset();
    table.statuses.reset();
}

}  // namespace vek
