// The driver: start-up, the listing of the operands and of every pending
// directory, and the end of the run.
#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <new>

#include "catalogue_dir.h"
#include "closeout.h"
#include "colour.h"
#include "directory_loop.h"
#include "examine.h"
#include "exit_status.h"
#include "exitfail.h"
#include "git_column.h"
#include "listing.h"
#include "options.h"
#include "output.h"
#include "printer.h"
#include "progname.h"
#include "settings.h"
#include "sorting.h"
#include "xalloc_die.h"

using namespace vek;

// Everything the later steps depend on is set first: locale and message catalogue before any text
// is printed, settings before the first directory is queued.
int main(int argc, char **argv) {
    set_program_name(argv[0]);
    setlocale(LC_ALL, "");
    bindtextdomain("fernbox", catalogue_dir());
    textdomain("fernbox");
    exit_failure = VEK_FAILURE;
    std::set_new_handler(xalloc_die);
    // Registered before the options are decoded, because --help and --version leave through exit()
    // inside set_up_settings and the handler has to run for them too.
    atexit(close_stdout);
    init_output();

    const int i = set_up_settings(argc, argv);
    Listing listing;
    Entry_table &table = listing.table;
    if (settings.recursive) init_loop_detection(listing.dirs);

    // For "vek -l a b", i is 2 and argc is 4, so n_files is 2.
    const int n_files = argc - i;
    if (n_files == 0 && !settings.immediate_dirs) {
        queue_directory(listing.dirs, ".", nullptr, true);
    } else {
        Directory_scan operands(table, listing.plan, -1, "", true);
        // With -d and no operand, "." itself becomes an entry; without -d it was queued above as a
        // directory to list.
        if (n_files == 0) operands.add(".", Filetype::directory);
        for (int j = i; j < argc; j++)
            operands.add(argv[j], Filetype::unknown);
        operands.finish();
    }

    if (table.cwd_n_used != 0) {
        sort_files(table);
        if (!settings.immediate_dirs) extract_dirs_from_files(listing, nullptr, true);
    }

    if (listing.git) start_git_states(listing);
    if (listing.plan.git_state) take_git_states(listing, listing.table, listing.listed_directory);

    // Worked out after extract_dirs_from_files has run, and kept because list_pending_dirs is told
    // whether entries were written before it.
    const bool cmdline_printed = table.cwd_n_used != 0;
    if (cmdline_printed) {
        listing.printer->entries(listing);
        if (!listing.dirs.pending_dirs.empty()) listing.printer->separator();
    }
    list_pending_dirs(listing, cmdline_printed, n_files);
    end_color();

    listing.printer->end();
    end_loop_detection(listing.dirs);
    return exit_status;
}
