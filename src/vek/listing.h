// What changes while vek lists, in one record that the driver owns and
// passes to what uses it: the examination plan it follows, the entry
// table, the directories still to be listed, the directory being listed,
// the printer and its column scratch space, and the clock as last read.
#pragma once
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "columns.h"
#include "directory_loop.h"
#include "entry_table.h"
#include "examination_plan.h"
#include "git_status.h"
#include "hyperlink.h"
#include "printer.h"

namespace vek {

struct Listing {
    // Made once the settings are installed.
    Listing();

    const Examination_plan &plan;
    Entry_table table;
    Directory_stack dirs;
    // The directory whose entries are being read and written, as the
    // listing opens it ("" for the operands), and the links into it.
    std::string listed_directory;
    Link_directory links;
    std::unique_ptr<Printer> printer;
    // The git states of the entries, when the plan asks for them.
    std::unique_ptr<Git_states> git;
    Column_scratch columns;
    // The clock as last read; starts at a marker that makes the first time
    // stamp of the long format read it.
    struct timespec current_time = {std::numeric_limits<time_t>::min(), -1};
};

// Makes TABLE keep what L's plan asks a table to keep beside its entries.
void prepare_table(const Listing &l, Entry_table &table);

// Makes DIRNAME ("" for the operands) the directory being listed.
void set_listed_directory(Listing &l, const char *dirname);

}  // namespace vek
