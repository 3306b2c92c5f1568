// The git column: each listed entry's state in the work tree it lies in,
// as git itself reports it. For each repository met, one git status child
// runs for the parts of its work tree the listing needs (the operands, or
// a directory outside them), started as soon as those are known; a queued
// job reads its report while the listing goes on and indexes it by
// directory. Entries are never asked of git one by one, and a listed
// directory's entries are each one search in its directory's index.
// Everything here but that job runs on the main thread.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vek {

// Two characters: the state in the index, then in the work tree, with '-'
// for unchanged, "??" untracked, "!!" ignored; "  " outside any work tree.
struct Git_state {
    char xy[2] = {' ', ' '};
    bool in_work_tree() const { return xy[0] != ' '; }
    bool ignored() const { return xy[0] == '!'; }
};

// The state of a directory from what is reported below it: the most
// significant index state of the tracked entries, then the most significant
// work-tree state, in the order "UDRCTMA", then '?' (untracked), then '-'.
// Ignored entries do not count. Exposed for the tests.
class Git_summary {
  public:
    // Counts an entry reported as XY below the directory.
    void add(char x, char y);
    // Counts what OTHER counted.
    void add(const Git_summary &other);
    Git_state state() const;

  private:
    int x_ = 0;
    int y_ = 0;
};

class Git_repositories;

// The states of one listing's entries, by repository.
class Git_states {
  public:
    Git_states();
    ~Git_states();
    Git_states(const Git_states &) = delete;
    Git_states &operator=(const Git_states &) = delete;

    // Announces that the entry NAME of the directory DIRNAME ("" for an
    // operand), and everything below it, will be asked for; start() then
    // starts git once for each repository announced.
    void announce(const std::string &dirname, const char *name);
    void start();
    // Whether a git started for the listing has not reported in full yet,
    // so that a question about its repository would wait.
    bool reports_pending() const;
    // The state of the entry NAME of DIRNAME ("" for an operand); IS_DIR
    // says whether it is listed as a directory. The first question about
    // a repository waits for its git; a repository git cannot read is
    // reported once, and its entries are outside any work tree.
    Git_state state_of(const std::string &dirname, const char *name, bool is_dir);

  private:
    std::unique_ptr<Git_repositories> repos_;
};

}  // namespace vek
