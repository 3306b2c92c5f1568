// The git column's part in a listing: the states of a table's entries,
// looked up on the main thread before its printer writes them, and the
// filter of --git-ignore.
#pragma once
#include <string>

namespace vek {

struct Entry_table;
struct Listing;

// Announces the operands left in L's table and the directories pending,
// and starts git for their repositories.
void start_git_states(Listing &l);
// Looks up the state of each sorted entry of TABLE, which holds the entries
// of the directory DIRNAME (those of the command line when it is "").
void take_git_states(Listing &l, Entry_table &table, const std::string &dirname);
// Whether git ignores the entry NAME of the directory DIRNAME: --git-ignore
// does not list it.
bool git_ignored(Listing &l, const std::string &dirname, const char *name);

}  // namespace vek
