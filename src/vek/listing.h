// What changes while vek lists, in one record that the driver owns and
// passes to what uses it: the entry table, the directories still to be
// listed, the column layout's scratch space and the clock as last read.
#pragma once
#include <ctime>
#include <limits>

#include "columns.h"
#include "directories.h"
#include "entries.h"

namespace vek {

struct Listing {
    Entry_table table;
    Directory_stack dirs;
    Column_scratch columns;
    // The clock as last read; starts at a marker that makes the first time
    // stamp of the long format read it.
    struct timespec current_time = {std::numeric_limits<time_t>::min(), -1};
};

}  // namespace vek
