// The examination plan: which system calls each listed entry needs, made
// once at start-up from the settings and the colour table, and why. The
// status record of an entry holds what the plan asks for; the readers
// (long lines, JSON objects, colours, sorting) read its fields.
//
// A column, sort key, colour or output form that needs something of an
// entry says so here, in make_examination_plan, and nowhere else.
#pragma once
#include "entry_table.h"

namespace vek {

struct Settings;

struct Examination_plan {
    // The status of every entry: the long format, -s, the context column,
    // a sort by time or size, and JSON objects.
    bool status_of_every_entry = false;
    // The status of entries whose directory entry gives no type.
    bool status_of_untyped = false;
    // The status of links and untyped entries: -L, and colouring links by
    // their targets or as orphans.
    bool status_of_links = false;
    // The status of regular files: -F, and the executable and set-id colours.
    bool status_of_regular_files = false;
    // The status of directories: the sticky and other-writable colours.
    bool status_of_directories = false;
    // The inode column: the directory entry's number is not trusted.
    bool status_for_inode = false;
    // The inode number, block count and extended attributes kept with each
    // status (-i, -s, -@ and JSON); without them the records are smaller.
    bool status_extras = false;

    // fstatat with the birth time too (statx): JSON's "btime".
    bool birth_time = false;
    // Every time stamp and the reason of a failed status call kept beside
    // the status (JSON); otherwise only the time the listing shows.
    bool all_times = false;

    // The ACL marker: the long format and JSON. A failed query is reported.
    bool acl = false;
    // The list of extended attributes and their sizes: -@ with the long
    // format, and JSON. A list that cannot be read is reported.
    bool xattrs = false;
    // --total-size: a directory's size and blocks are those of all below
    // it too (the long format, -s, JSON, -S), each walked in a job; under
    // recursion every total found below is kept for the listings to come.
    bool total_size = false;
    bool keep_totals = false;
    // The target of a link: the long format, JSON, and colours that look
    // at the target. A link that cannot be read is reported.
    bool link_target = false;
    // The target's status: -F and --file-type, JSON, and the same colours.
    bool target_status = false;
    // The mode of a command-line link's directory target is shown (the long
    // format, JSON); elsewhere such a link is listed as the directory.
    bool target_mode_of_operand_links = false;

    // The icon of each examined entry, chosen as it is examined (--icons),
    // so that the listing need not look at its status and name again.
    bool icon = false;

    // Each entry's git state, for the git column of the long format and
    // JSON: asked of git once per repository, on the main thread.
    bool git_state = false;
    // Whether git ignores an entry, asked as it is read: --git-ignore.
    bool git_ignored = false;
};

// The plan for the settings S, once the colour table is read.
Examination_plan make_examination_plan(const Settings &s);
// The plan of this run, made from the settings on first use (on the main
// thread, once they are installed) and never destroyed, so that it outlives
// every job that reads it.
const Examination_plan &examination_plan();

// Whether an entry of TYPE (as its directory entry tells it) is examined.
bool needs_status(const Examination_plan &plan, Filetype type, bool command_line_arg);

}  // namespace vek
