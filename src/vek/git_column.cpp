/*
 * Feeds a listing's names to its git lookups: operands and pending directories are announced
 * before the start, so one run can cover a repository's parts, and states are fetched afterwards.
 */
#include "git_column.h"

#include "entry_table.h"
#include "git_status.h"
#include "listing.h"

namespace vek {

void start_git_states(Listing &l) {
    const Entry_table &t = l.table;
    for (std::size_t i = 0; i < t.cwd_n_used; i++)
        l.git->announce("", t.sorted_file[i]->name);
    for (const pending &p : l.dirs.pending_dirs)
        if (p.name) l.git->announce(*p.name, nullptr);
    l.git->start();
}

void take_git_states(Listing &l, Entry_table &t, const std::string &dirname) {
    t.git_states.assign(t.cwd_file.size(), Git_state{});
    for (std::size_t i = 0; i < t.cwd_n_used; i++) {
        const fileinfo *f = t.sorted_file[i];
        // The index is the entry's place in cwd_file, not its sorted rank.
        t.git_states[static_cast<std::size_t>(f - t.cwd_file.data())] =
            l.git->state_of(dirname, f->name, is_directory(f));
    }
}

bool git_ignored(Listing &l, const std::string &dirname, const char *name) {
    // False serves directories too: is_dir only adds summaries of what is below, and those never
    // come out ignored.
    return l.git->state_of(dirname, name, false).ignored();
}

}  // namespace vek
