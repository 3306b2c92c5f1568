/*
 * Fills a new listing's record from the plan and settings, and moves it from directory to
 * directory.
 */
#include "listing.h"

#include "settings.h"

namespace vek {

// The git pointer stays null unless either git flag of the plan is set.
Listing::Listing() : plan(examination_plan()), printer(make_printer(settings)) {
    prepare_table(*this, table);
    if (plan.git_state || plan.git_ignored) git = std::make_unique<Git_states>();
    set_listed_directory(*this, "");
}

void prepare_table(const Listing &l, Entry_table &table) {
    table.keeps_times = l.plan.all_times;
    table.keeps_git_states = l.plan.git_state;
}

void set_listed_directory(Listing &l, const char *dirname) {
    l.listed_directory = dirname;
    if (settings.print_hyperlink) l.links = link_directory(dirname);
}

}  // namespace vek
