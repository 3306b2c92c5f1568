// The directory loop: the pending-directory stack, the hidden-name and
// pattern filters, the reading of one directory and the handing of its
// entries to the printer, and under recursion the subdirectories found.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "entry_table.h"
#include "worker_pool.h"

namespace vek {

struct Hash_table;
struct Listing;
struct Directory_read;

// One directory waiting to be listed, or (without a name) the marker that
// ends the listing of REALNAME's subdirectories.
struct pending {
    std::optional<std::string> name;
    std::optional<std::string> realname;  // shown in the heading instead of name
    bool command_line_arg;
    std::size_t depth = 0;  // levels below its operand
    // Read in advance: the job reading the directory and what it read.
    Worker_pool::Ticket ticket;
    std::shared_ptr<Directory_read> read;
    bool read_below = false;  // its subdirectories were read ahead
};

// The identity of a directory being listed.
struct dev_ino {
    ino_t st_ino;
    dev_t st_dev;
};

// The directories still to be listed and those being listed.
struct Directory_stack {
    // A stack: the last directory pushed is listed first.
    std::vector<pending> pending_dirs;
    bool print_dir_name = true;  // whether directory headings are printed
    // With recursion: the directories from the top of the listing down to
    // the current one, as a set for the loop test and as a stack to know
    // which one a marker ends.
    Hash_table *active_dir_set = nullptr;
    std::vector<dev_ino> dev_ino_obstack;
    // Under recursion, directories waiting to be listed are read in jobs,
    // the next to be listed first, while the main thread lists the ones
    // before them; at least this many of the next ones are offered (twice
    // as many as may be read in advance, so that the workers have a choice).
    bool reading_in_advance = false;
    std::size_t directories_offered = 0;
    // Directories read further ahead while the listing waits for git, by
    // the name they will be listed under, and how many entries they hold.
    std::unordered_map<std::string, std::shared_ptr<Directory_read>> read_ahead;
    std::size_t entries_read_ahead = 0;
    // A tree read whole reads ahead the subdirectories of one directory
    // still to come, BELOW_OF, in jobs: by the name they will be listed
    // under, each job and what it read.
    std::unordered_map<std::string, pending> read_below;
    std::string below_of;
};

// With recursion: the set of directories being listed, which refuses to
// enter one of them again; at the end it must be empty.
void init_loop_detection(Directory_stack &d);
void end_loop_detection(Directory_stack &d);

// Pushes a directory to list; a null NAME marks the end of REALNAME's
// subdirectories for the loop detection.
void queue_directory(Directory_stack &d, const char *name, const char *realname,
                     bool command_line_arg, std::size_t depth = 0);

// Pushes the directories of L's sorted table, last first, so that the
// stack lists them in order, then drops the command-line directories
// (arg_directory) from the display order.  DIRNAME is null at the
// command-line level, else the directory just read: its "." and ".." are
// not pushed, and the others are named through it.
// DEPTH is that of the directories pushed.
void extract_dirs_from_files(Listing &l, const char *dirname, bool command_line_arg,
                             std::size_t depth = 0);

// Whether a directory DEPTH levels below its operand has its entries
// listed, as --tree's depth says.
bool lists_entries_at(std::size_t depth);
// Whether F, an entry of a directory (IN_DIRECTORY) or an operand, is a
// directory that recursion enters: "." and ".." read from a directory are
// not.
bool is_entered(const fileinfo *f, bool in_directory);
// Pushes the directories of TABLE's sorted entries read from DIRNAME, last
// first, at DEPTH.
void push_subdirectories(Directory_stack &d, const Entry_table &table, const char *dirname,
                         bool command_line_arg, std::size_t depth);

// For the tree walk: offers the workers the next directories to be read
// when reading in advance; BELOW, also the subdirectories of the next
// directory read, before the listing comes to it.
void offer_next(Listing &l, bool below = false);
// Once the directory NAME is listed, or cannot be, or (null) at the end:
// waits for the jobs that read below it and that the listing did not
// take, and drops what they read.
void drop_read_below(Directory_stack &d, const std::string *name);
// Reads the pending directory P into TABLE, sorted, as the listing of P
// would, reporting what fails; false when it is not listed (it cannot be
// opened, or it is being listed higher up). Otherwise the directory is
// entered, and leave_directory must follow once its entries are done.
bool read_listed_directory(Listing &l, pending &p, Entry_table &table);
void leave_directory(Directory_stack &d);

// Lists every pending directory.  CMDLINE_PRINTED says whether entries were
// printed at the command-line level; N_FILES is the number of operands.
void list_pending_dirs(Listing &l, bool cmdline_printed, int n_files);

// Whether the filters hide NAME, read from a directory.
bool file_ignored(const char *name);

}  // namespace vek
