#include "tree.h"

#include <malloc.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arena.h"
#include "directory_loop.h"
#include "entry_table.h"
#include "examine.h"
#include "git_column.h"
#include "hyperlink.h"
#include "listing.h"
#include "localcharset.h"
#include "output.h"
#include "printer.h"
#include "settings.h"
#include "sorting.h"
#include "tuning.h"
#include "widths.h"

namespace vek {

namespace {

// The pieces of the branches, each branch_width columns wide: before an
// entry with later siblings, before the last one, and for each level above
// it, where that level's directory has later siblings and where it has not.
struct Branches {
    std::string_view entry, last, through, blank;
};
constexpr std::size_t branch_width = 4;

const Branches &branches() {
    static const Branches utf8{"├── ", "└── ", "│   ", "    "};
    static const Branches ascii{"|-- ", "`-- ", "|   ", "    "};
    return locale_charset_is_utf8() ? utf8 : ascii;
}

// A directory whose entries are being drawn.
struct Level {
    Entry_table *table;
    const Link_directory *links;
    std::string name;            // through which its entries are named
    std::size_t depth;           // 0 for the operand
    std::size_t next = 0;        // the next entry to draw, in display order
    std::size_t drawing_length;  // of the branches above its entries
};

// One operand's tree. Without alignment each line is written as it is
// reached, and only the directories from the operand down to the one being
// drawn are held, a table each; with alignment every table is held and the
// lines are written at the end, lined up over them all.
class Tree_walk {
  public:
    explicit Tree_walk(Listing &l) : l_(l), aligned_(l.printer->aligns_trees()) {
        prepare_table(l_, operand_);
    }

    void walk(pending operand) {
        // The operand's own line, from its status as the command line gives it.
        {
            clear_files(operand_);
            Directory_scan scan(operand_, l_.plan, -1, "", true);
            scan.add(operand.name->c_str(), Filetype::unknown);
            scan.finish();
        }
        if (operand_.cwd_n_used != 0) {
            sort_files(operand_);
            if (l_.plan.git_state) take_git_states(l_, operand_, "");
            widen_to(widths_, operand_.widths);
            line(operand_, operand_links_, operand_.sorted_file[0], 0);
        }
        if (open(std::move(operand), 0)) descend();
        drop_read_below(l_.dirs, nullptr);
        if (aligned_) write_aligned();
    }

  private:
    // Draws the entries of the levels open, depth-first.
    void descend() {
        const Branches &b = branches_;
        while (!levels_.empty()) {
            Level &level = levels_.back();
            const Entry_table &t = *level.table;
            if (level.next == t.cwd_n_used) {
                close();
                continue;
            }
            const fileinfo *f = t.sorted_file[level.next++];
            const bool last = level.next == t.cwd_n_used;
            const std::size_t depth = level.depth + 1;
            const std::size_t above = level.drawing_length;
            drawing_.resize(above);
            drawing_ += last ? b.last : b.entry;
            line(t, *level.links, f, depth);
            // Every directory entered was pushed when its directory was read,
            // and those before it are done: it is the next one pending.
            if (lists_entries_at(depth) && is_entered(f, true)) {
                drawing_.resize(above);
                drawing_ += last ? b.blank : b.through;
                offer_next(l_, aligned_);
                pending next = std::move(l_.dirs.pending_dirs.back());
                l_.dirs.pending_dirs.pop_back();
                open(std::move(next), depth);
            }
        }
    }

    // Reads the directory P, DEPTH levels below the operand, and opens a
    // level for its entries; false when it is not listed.
    bool open(pending p, std::size_t depth) {
        if (ferror_unlocked(stdout)) stop_after_write_error();
        Entry_table &t = table_at(depth);
        if (!read_listed_directory(l_, p, t)) {
            if (p.name) drop_read_below(l_.dirs, &*p.name);
            return false;
        }
        const std::string &name = *p.name;
        if (lists_entries_at(depth + 1))
            push_subdirectories(l_.dirs, t, name.c_str(), p.command_line_arg, depth + 1);
        if (aligned_) widen_to(widths_, t.widths);
        links_.push_back(settings.print_hyperlink ? link_directory(name.c_str())
                                                  : Link_directory{});
        levels_.push_back({&t, &links_.back(), name, depth, 0, drawing_.size()});
        return true;
    }

    void close() {
        drop_read_below(l_.dirs, &levels_.back().name);
        leave_directory(l_.dirs);
        if (!aligned_) links_.pop_back();
        levels_.pop_back();
    }

    // The table for a directory at DEPTH, empty.
    Entry_table &table_at(std::size_t depth) {
        if (aligned_) {
            tables_.push_back(std::make_unique<Entry_table>());
            prepare_table(l_, *tables_.back());
            return *tables_.back();
        }
        while (tables_.size() <= depth) {
            tables_.push_back(std::make_unique<Entry_table>());
            prepare_table(l_, *tables_.back());
        }
        Entry_table &t = *tables_[depth];
        clear_files(t);
        return t;
    }

    // The line of F, an entry of T at DEPTH, after the branches drawn.
    void line(const Entry_table &t, const Link_directory &links, const fileinfo *f,
              std::size_t depth) {
        const std::string_view drawing = depth ? std::string_view(drawing_) : std::string_view();
        if (aligned_) {
            // Siblings mostly repeat the branches of the line before.
            if (drawing != last_drawing_)
                last_drawing_ = std::string_view(drawings_.copy(drawing), drawing.size());
            lines_.push_back({t, links, f, last_drawing_, depth * branch_width});
        } else {
            l_.printer->tree_line(l_, {t, links, f, drawing, depth * branch_width}, t.widths);
        }
    }

    void write_aligned() { l_.printer->tree_lines(l_, lines_, widths_); }

    Listing &l_;
    const bool aligned_;
    const Branches &branches_ = branches();
    std::string drawing_;  // of the line being drawn
    std::vector<Level> levels_;
    // By depth, reused; or, aligned, every table of the tree.
    std::vector<std::unique_ptr<Entry_table>> tables_;
    std::deque<Link_directory> links_;  // of the levels open, or of every level
    Entry_table operand_;
    const Link_directory operand_links_ =
        settings.print_hyperlink ? link_directory("") : Link_directory{};
    // Aligned: the lines, their branches (where they do not move) and the
    // widths of every table.
    std::vector<Tree_line> lines_;
    Arena drawings_;
    std::string_view last_drawing_;
    Column_widths widths_;
};

}  // namespace

void list_trees(Listing &l) {
    std::vector<pending> &pending_dirs = l.dirs.pending_dirs;
    // A directory read in advance is freed here, in its job's arena, which
    // would give the memory back to the system again and again, each time
    // stopping every thread to drop it from their mappings; the job reads
    // the next one into it anyway.
    if (l.dirs.reading_in_advance && !l.printer->aligns_trees())
        mallopt(M_TRIM_THRESHOLD, tuning::tree_trim_threshold);
    // The operands were pushed last first.
    bool first = true;
    while (!pending_dirs.empty()) {
        offer_next(l);
        pending operand = std::move(pending_dirs.back());
        pending_dirs.pop_back();
        if (!first) l.printer->separator();
        first = false;
        Tree_walk(l).walk(std::move(operand));
    }
}

}  // namespace vek
