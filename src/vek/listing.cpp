#include "listing.h"

#include "settings.h"

namespace vek {

Listing::Listing() : plan(examination_plan()), printer(make_printer(settings)) {
    table.keeps_times = plan.all_times;
    table.keeps_git_states = plan.git_state;
    if (plan.git_state || plan.git_ignored) git = std::make_unique<Git_states>();
    set_listed_directory(*this, "");
}

void set_listed_directory(Listing &l, const char *dirname) {
    l.listed_directory = dirname;
    if (settings.print_hyperlink) l.links = link_directory(dirname);
}

}  // namespace vek
